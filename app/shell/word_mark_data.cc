// Lettering of the word mark "vellumor": glyph units, y up, baseline 0, joins at y = 183.
#include "shell/word_mark.h"

namespace vellumor::shell {

const std::vector<Letter>& wordLetters() {
  static const std::vector<Letter> letters = {
      // v
      {330, "M 0 300 C 30 340 70 360 85 320 L 150 30 C 160 0 178 0 188 30 L 262 320 C 274 360 300 350 330 183"},
      // e
      {300, "M 0 183 C 80 180 210 230 225 310 C 235 370 150 385 100 345 C 40 295 25 130 75 55 "
            "C 125 -10 230 0 300 90"},
      // l: the loop, then the closing underline swash
      {261, "M 0 183 C 80 260 190 490 205 630 C 212 712 140 718 128 640 C 110 480 98 220 118 70 "
            "C 128 0 200 -10 261 183 "
            "M -110 -120 C 100 -200 400 -185 550 -140"},
      // l
      {261, "M 0 183 C 80 260 190 490 205 630 C 212 712 140 718 128 640 C 110 480 98 220 118 70 "
            "C 128 0 200 -10 261 183"},
      // u
      {360, "M 0 183 C 30 280 50 340 60 350 L 60 120 C 60 30 100 0 150 0 C 210 0 262 60 280 150 "
            "L 290 350 L 290 80 C 290 20 320 0 360 183"},
      // m
      {545, "M 0 183 C 30 260 55 330 65 350 L 65 10 L 65 220 C 85 320 140 360 185 360 "
            "C 232 360 252 320 252 240 L 252 10 L 252 220 C 272 320 328 360 375 360 "
            "C 422 360 442 320 442 240 L 442 60 C 442 10 490 0 545 183"},
      // o, written in reverse: its path runs from the exit back to the entry at the top
      {330, "M 330 300 C 300 330 262 340 232 330 C 250 250 300 120 240 40 C 180 -20 70 0 40 100 "
            "C 10 200 60 330 170 360 C 200 366 230 360 250 350"},
      // r
      {300, "M 0 183 C 30 260 50 330 60 350 L 60 10 L 60 200 C 90 300 150 360 230 350 "
            "C 260 345 280 330 300 310"},
  };
  return letters;
}

const std::vector<std::vector<RecipeItem>>& wordRecipe() {
  static const std::vector<std::vector<RecipeItem>> recipe = {
      {
          {0, 0, false, {}},
          {1, 0, false, {}},
          {1, -1, false, {{305, 125}, {300, 165}}},  // e's end rises into the first l
          {2, 0, false, {}},
          {3, 0, false, {}},
          {4, 0, false, {}},
          {5, 0, false, {}},
          {6, -1, false, {{40, 250}, {120, 330}, {200, 362}}},  // m's exit climbs to the o's top
          {6, 0, true, {}},
      },
      {{7, 0, false, {}}},
      {{2, 1, false, {}}},
  };
  return recipe;
}

}  // namespace vellumor::shell
