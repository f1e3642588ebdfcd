// The methods that the dialogs call. (Filled in with the dialog library.)
#include "sim/simstate.h"

namespace sim {

void addDialogMethods(MethodTable&) {}
void addDialogState(State&) {}

}  // namespace sim
