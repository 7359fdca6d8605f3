// The library's initialise and terminate callbacks for each engine level.
#pragma once

#include "qm_bind/gdextension_interface.h"

namespace qm::client_native {

void initialize_native_module(GDExtensionInitializationLevel level);
void uninitialize_native_module(GDExtensionInitializationLevel level);

} // namespace qm::client_native
