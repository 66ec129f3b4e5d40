// kivo FILE.yaml: shows the mechanism a file describes, and follows the file as it is edited.
#include "mechfile/MechanismCommand.h"

int main(int argc, char** argv) { return kivo::runMechanismCommand(argc, argv); }
