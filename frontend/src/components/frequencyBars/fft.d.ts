// Types of the "fft.js" package (radix-4 FFT), which ships none.
declare module "fft.js" {
  export default class FFT {
    constructor(size: number);
    readonly size: number;
    createComplexArray(): number[];
    /** Fills `out` (interleaved re, im) for the bins 0..size/2 of a real input. */
    realTransform(out: number[] | Float64Array, input: ArrayLike<number>): void;
    completeSpectrum(spectrum: number[] | Float64Array): void;
    transform(out: number[] | Float64Array, input: ArrayLike<number>): void;
  }
}
