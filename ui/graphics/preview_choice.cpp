/*
 * Holds the requested preview, which is Auto until something sets it.
 */
#include "ui/graphics/preview_choice.h"

PreviewChoice RequestedPreview = PreviewChoice::Auto;
