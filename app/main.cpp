/*
 * Entry point: runs every start-up and shutdown stage through run_program and returns its exit
 * code.
 */
#include "app/startup/Startup.h"

int main(int argc, char** argv) {
  return sonivo::run_program(argc, argv);
}
