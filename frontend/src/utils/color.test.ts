import { expect, it } from "vitest";
import { isLightColor } from "./color";

it.each([
  ["#FFFFFF", true],
  ["#000000", false],
  ["#1881FF", false], // luma 115.6
  ["#98df8a", true],
  ["#edc958", true],
  ["#7f7f7f", false], // luma 127
  ["#808080", true], // luma 128
  ["#004AA3", false],
  ["#fff", true],
  ["not a colour", false],
])("%s is light: %s", (color, light) => {
  expect(isLightColor(color)).toBe(light);
});
