#include "output/print_options.h"

PrintOptionsRec PrintOptions;

PaperSize PaperInUse() {
    return PrintOptions.paper;
}
