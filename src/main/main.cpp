#include "startup.h"

int main(int argc, char** argv) {
  set_command_line(argc, argv);
  main_();
  return 0;
}
