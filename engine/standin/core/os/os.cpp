#include "core/os/os.h"

OS *OS::singleton = nullptr;

OS *OS::get_singleton() {
	// The platform creates the engine's OS before anything else runs; the
	// stand-in makes its one instance on first use.
	static OS instance;
	return singleton ? singleton : &instance;
}

bool OS::is_stdout_verbose() const {
	return _verbose_stdout;
}

void OS::set_stdout_verbose(bool p_verbose) {
	_verbose_stdout = p_verbose;
}

OS::OS() {
	if (!singleton) {
		singleton = this;
	}
}

OS::~OS() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
