// The slides of the sign-in screen's right half; they move on every 5 s unless the pointer rests
// on them or the window is hidden, and the dots below pick one. The screen can sit here for
// hours, so a slide change does as little as it can:
// - one update, the dots changing at once rather than fading: without GPU compositing every
//   frame of a fade is painted and sent to the window again;
// - plain elements styled by class instead of the UI kit's components, whose every render
//   works its props and theme out again and leaves garbage for the collector;
// - each slide's texts are new nodes rather than the old ones rewritten: rewriting the characters
//   of a text node on screen keeps WebKit's display refresh running for some twenty frames after;
// - every picture stays loaded and only the current one is shown: a new picture at each change
//   would be loaded and set up again.
import { useEffect, useState } from "react";
import { usePageVisible } from "../../hooks/usePageVisible";
import classes from "./LoginCarousel.module.css";
import { LOGIN_SLIDES, SLIDE_INTERVAL_MS } from "./loginSlides";

export function LoginCarousel({ paused }: { paused: boolean }) {
  const [index, setIndex] = useState(0);
  const { visible } = usePageVisible();

  // The timer starts again at every slide change and stops while paused or hidden.
  useEffect(() => {
    if (paused || !visible) return;
    const timer = setTimeout(() => setIndex((i) => (i + 1) % LOGIN_SLIDES.length), SLIDE_INTERVAL_MS);
    return () => clearTimeout(timer);
  }, [index, paused, visible]);

  const slide = LOGIN_SLIDES[index];
  return (
    <div className={classes.root}>
      <div key={slide.mode} className={classes.texts} data-testid="login-slide" aria-roledescription="slide" aria-label={slide.mode}>
        <p className={classes.mode}>
          <b>QUOREL APP</b> <i>{slide.mode}</i>
        </p>
        <p className={classes.title}>{slide.title}</p>
      </div>
      <div className={classes.pictures}>
        {LOGIN_SLIDES.map((s, i) => (
          <img key={s.mode} src={s.picture} alt="" className={classes.picture} hidden={i !== index} />
        ))}
      </div>
      <div className={classes.dots}>
        {LOGIN_SLIDES.map((s, i) => (
          <button key={s.mode} type="button" className={classes.dotButton} aria-label={`Show ${s.mode}`} aria-current={i === index} onClick={() => setIndex(i)}>
            <span data-testid="login-dot" className={classes.dot} data-current={i === index || undefined} />
          </button>
        ))}
      </div>
    </div>
  );
}
