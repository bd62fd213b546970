/*
 * Converts the command line's bytes to text; the COM and console steps do nothing here.
 */
#include "env/program_start.h"

#include "env/text.h"

namespace vellmorn {

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(bytes_to_text(argv[i]));
    return args;
}

void prepare_com(bool) {}

void attach_to_parent_console() {}

}  // namespace vellmorn
