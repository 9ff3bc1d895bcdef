// What the sign-in screen draws besides its code, so that it can be fetched beside that code.
import gradient from "../../assets/gradient.svg";
import { LOGIN_SLIDES } from "./loginSlides";

/** The slides' pictures and the backdrop of the panel they sit on (addresses of embedded files). */
export const LOGIN_SCREEN_PICTURES: readonly string[] = [...LOGIN_SLIDES.map((slide) => slide.picture), gradient];
