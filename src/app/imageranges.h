// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_IMAGERANGES_H
#define PTZ_APP_IMAGERANGES_H

// The image controls of the open camera as its last load read them: current
// value, minimum, maximum, default and page step of each. Written by every
// successful camera load and read when the image settings are reset; 0 until
// a camera has been loaded.

extern int cur_blc, min_blc, max_blc, default_blc, step_blc;
extern int cur_gamma, min_gamma, max_gamma, default_gamma, step_gamma;
extern int cur_contrast, min_contrast, max_contrast, default_contrast, step_contrast;
extern int cur_saturation, min_saturation, max_saturation, default_saturation, step_saturation;
extern int cur_brightness, min_brightness, max_brightness, default_brightness, step_brightness;
extern int cur_hue, min_hue, max_hue, default_hue, step_hue;
extern int cur_sharpness, min_sharpness, max_sharpness, default_sharpness, step_sharpness;
extern int cur_wb, min_wb, max_wb, default_wb, step_wb;

#endif
