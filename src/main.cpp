#include <src/lib.h>

namespace quorel {

[[noreturn]] void main(int argc, char** argv) { quorel_lib::run(argc, argv); }

} // namespace quorel

int main(int argc, char** argv) { quorel::main(argc, argv); }
