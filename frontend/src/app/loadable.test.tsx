import { act, render, screen } from "@testing-library/react";
import { Component, Suspense, type ReactNode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { loadable, useLoaded, type Code } from "./loadable";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const Greeting = ({ name }: { name: string }) => <p>hello {name}</p>;

class Boundary extends Component<{ children: ReactNode }, { error: unknown }> {
  state = { error: null as unknown };
  static getDerivedStateFromError(error: unknown) {
    return { error };
  }
  render() {
    return this.state.error ? <p>failed: {String((this.state.error as Error).message)}</p> : this.props.children;
  }
}

describe("loadable", () => {
  it("renders in the first commit, without its boundary's fallback, once its code is in", async () => {
    const Loaded = loadable(async () => ({ default: Greeting }));
    await Loaded.load();
    expect(Loaded.settled()).toBe(true);
    const host = document.createElement("div");
    const root = createRoot(host);
    // One synchronous commit: a lazy component would show the fallback here.
    flushSync(() =>
      root.render(
        <Suspense fallback={<p>loading</p>}>
          <Loaded name="world" />
        </Suspense>,
      ),
    );
    expect(host.textContent).toBe("hello world");
    act(() => root.unmount());
  });

  it("suspends while its code is on its way, and fetches it once", async () => {
    let calls = 0;
    const code = deferred<{ default: typeof Greeting }>();
    const Loaded = loadable(() => (calls++, code.promise));
    render(
      <Suspense fallback={<p>loading</p>}>
        <Loaded name="a" />
        <Loaded name="b" />
      </Suspense>,
    );
    expect(screen.getByText("loading")).toBeTruthy();
    await act(async () => code.resolve({ default: Greeting }));
    expect(await screen.findByText("hello a")).toBeTruthy();
    expect(screen.getByText("hello b")).toBeTruthy();
    expect(calls).toBe(1);
  });

  it("hands a failed download to the error boundary, and load() rejects with it", async () => {
    const Loaded = loadable<{ name: string }>(() => Promise.reject(new Error("no such chunk")));
    await expect(Loaded.load()).rejects.toThrow("no such chunk");
    expect(Loaded.settled()).toBe(true);
    render(
      <Boundary>
        <Suspense fallback={<p>loading</p>}>
          <Loaded name="x" />
        </Suspense>
      </Boundary>,
    );
    expect(screen.getByText("failed: no such chunk")).toBeTruthy();
  });
});

describe("useLoaded", () => {
  function Gate({ code }: { code: Code | null }) {
    return <p>{useLoaded(code) ? "ready" : "waiting"}</p>;
  }

  it("starts the download, answers false until it has settled (in or failed), and true with nothing to wait for", async () => {
    for (const outcome of ["in", "failed"] as const) {
      const code = deferred<{ default: typeof Greeting }>();
      const Loaded = loadable(() => code.promise);
      const { unmount } = render(<Gate code={Loaded} />);
      expect(screen.getByText("waiting")).toBeTruthy();
      await act(async () => (outcome === "in" ? code.resolve({ default: Greeting }) : code.reject(new Error("gone"))));
      expect(await screen.findByText("ready")).toBeTruthy();
      unmount();
    }
    render(<Gate code={null} />);
    expect(screen.getByText("ready")).toBeTruthy();
  });
});
