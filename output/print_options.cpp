#include "output/print_options.h"

PrintOptionsRec PrintOptions;
