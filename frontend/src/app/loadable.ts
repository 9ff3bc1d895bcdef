// A component whose code is its own download, like React's lazy, except that once its code is in
// it renders in the same pass instead of suspending first. React reveals what a suspended boundary
// was waiting for no sooner than 300 ms after that boundary (or any other) last showed its
// fallback: every lazy component that renders for the first time, even one whose code came long
// before, cost a start that much for each screen and page nested in it.
import { createElement, useEffect, useState, type ComponentType, type ReactNode } from "react";

type Module<P> = { default: ComponentType<P> };

export type Loadable<P> = ((props: P) => ReactNode) & {
  /** Starts fetching the code (once); settles when it is in, rejects with its failure. */
  load(): Promise<void>;
  /** Whether the code is in (or failed: rendering then throws its error to the boundary). */
  settled(): boolean;
};

interface State<P> {
  // Settles (never rejects) once the code is in or failed.
  promise: Promise<void>;
  component?: ComponentType<P>;
  failed?: { error: unknown };
}

export function loadable<P extends object>(load: () => Promise<Module<P>>): Loadable<P> {
  let state: State<P> | undefined;
  const start = (): State<P> => {
    if (state) return state;
    const fresh: State<P> = { promise: Promise.resolve() };
    fresh.promise = load().then(
      (module) => void (fresh.component = module.default),
      (error: unknown) => void (fresh.failed = { error }),
    );
    state = fresh;
    return fresh;
  };
  function Loaded(props: P) {
    const current = start();
    // Suspends (to the nearest boundary) only while the code is still on its way, the way a lazy
    // component does (a thrown promise that never rejects).
    if (!current.component && !current.failed) throw current.promise;
    if (current.failed) throw current.failed.error;
    return createElement(current.component as ComponentType<P>, props);
  }
  return Object.assign(Loaded, {
    load: () =>
      start().promise.then(() => {
        if (state?.failed) throw state.failed.error;
      }),
    settled: () => state !== undefined && (state.component !== undefined || state.failed !== undefined),
  });
}

export type Code = Pick<Loadable<never>, "load" | "settled">;

/**
 * Starts fetching a component's code and answers whether it is in, so that its parent can keep
 * what it shows until then (instead of a boundary's fallback) and render it at once after.
 */
export function useLoaded(component: Code | null): boolean {
  const [, settle] = useState(0);
  const done = component === null || component.settled();
  if (!done) component.load().catch(() => {});
  useEffect(() => {
    if (done || component === null) return;
    let live = true;
    const settled = () => live && settle((n) => n + 1);
    component.load().then(settled, settled);
    return () => {
      live = false;
    };
  }, [component, done]);
  return done;
}
