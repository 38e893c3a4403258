// SPDX-License-Identifier: MIT
#include "imageranges.h"

// Holds the single definition of the image control values that the header declares extern, five
// ints for each of eight controls. Starting at zero makes minimum equal maximum, an empty range,
// until a load fills them in.
int cur_blc = 0, min_blc = 0, max_blc = 0, default_blc = 0, step_blc = 0;
int cur_gamma = 0, min_gamma = 0, max_gamma = 0, default_gamma = 0, step_gamma = 0;
int cur_contrast = 0, min_contrast = 0, max_contrast = 0, default_contrast = 0, step_contrast = 0;
int cur_saturation = 0, min_saturation = 0, max_saturation = 0, default_saturation = 0,
    step_saturation = 0;
int cur_brightness = 0, min_brightness = 0, max_brightness = 0, default_brightness = 0,
    step_brightness = 0;
int cur_hue = 0, min_hue = 0, max_hue = 0, default_hue = 0, step_hue = 0;
int cur_sharpness = 0, min_sharpness = 0, max_sharpness = 0, default_sharpness = 0,
    step_sharpness = 0;
int cur_wb = 0, min_wb = 0, max_wb = 0, default_wb = 0, step_wb = 0;
