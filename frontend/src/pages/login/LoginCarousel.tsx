// The slides of the sign-in screen's right half; they move on every 5 s unless the pointer rests
// on them or the window is hidden, and the dots below pick one. The screen can sit here for
// hours, so a slide change does as little as it can:
// - every slide is rendered once and a change only flips which one is shown (a few attributes set
//   by one small function, not a render): code that runs on a timer for hours gets compiled to
//   ever faster tiers by the script engine, in bursts, and a render runs a great deal of it;
// - plain elements styled by class instead of the UI kit's components;
// - no text is rewritten: rewriting the characters of a text node on screen keeps WebKit's
//   display refresh running for some twenty frames after, showing another node does not;
// - one update, the dots changing at once rather than fading: without GPU compositing every frame
//   of a fade is painted and sent to the window again;
// - every picture stays loaded and only the current one is shown.
import { useEffect, useRef } from "react";
import { usePageVisible } from "../../hooks/usePageVisible";
import classes from "./LoginCarousel.module.css";
import { LOGIN_SLIDES, SLIDE_INTERVAL_MS } from "./loginSlides";

interface Rotation {
  index: number;
  running: boolean;
  timer?: ReturnType<typeof setTimeout>;
}

export function LoginCarousel({ paused }: { paused: boolean }) {
  const { visible } = usePageVisible();
  const texts = useRef<HTMLDivElement>(null);
  const pictures = useRef<HTMLDivElement>(null);
  const dots = useRef<HTMLDivElement>(null);
  const rotation = useRef<Rotation>({ index: 0, running: false }).current;

  const show = (index: number) => {
    rotation.index = index;
    for (const [i, slide] of [...(texts.current?.children ?? [])].entries()) (slide as HTMLElement).hidden = i !== index;
    for (const [i, picture] of [...(pictures.current?.children ?? [])].entries()) (picture as HTMLElement).hidden = i !== index;
    for (const [i, button] of [...(dots.current?.children ?? [])].entries()) {
      button.setAttribute("aria-current", String(i === index));
      button.firstElementChild?.toggleAttribute("data-current", i === index);
    }
  };
  // The timer starts again at every change and stops while paused or hidden.
  const schedule = () => {
    clearTimeout(rotation.timer);
    if (!rotation.running) return;
    rotation.timer = setTimeout(() => {
      show((rotation.index + 1) % LOGIN_SLIDES.length);
      schedule();
    }, SLIDE_INTERVAL_MS);
  };

  useEffect(() => {
    rotation.running = !paused && visible;
    schedule();
    return () => {
      rotation.running = false;
      clearTimeout(rotation.timer);
    };
    // schedule reads only the rotation and the refs, which live as long as the component.
  }, [paused, visible]);

  // What React renders is the first slide; a change never renders again.
  const first = rotation.index;
  return (
    <div className={classes.root}>
      <div ref={texts}>
        {LOGIN_SLIDES.map((s, i) => (
          <div key={s.mode} className={classes.texts} data-testid="login-slide" aria-roledescription="slide" aria-label={s.mode} hidden={i !== first}>
            <p className={classes.mode}>
              <b>QUOREL APP</b> <i>{s.mode}</i>
            </p>
            <p className={classes.title}>{s.title}</p>
          </div>
        ))}
      </div>
      <div ref={pictures} className={classes.pictures}>
        {LOGIN_SLIDES.map((s, i) => (
          <img key={s.mode} src={s.picture} alt="" className={classes.picture} hidden={i !== first} />
        ))}
      </div>
      <div ref={dots} className={classes.dots}>
        {LOGIN_SLIDES.map((s, i) => (
          <button
            key={s.mode}
            type="button"
            className={classes.dotButton}
            aria-label={`Show ${s.mode}`}
            aria-current={i === first}
            onClick={() => {
              show(i);
              schedule();
            }}
          >
            <span data-testid="login-dot" className={classes.dot} data-current={i === first || undefined} />
          </button>
        ))}
      </div>
    </div>
  );
}
