#include "engine_test_support.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace qmtest {

String string_of(const std::string &utf8) {
	return String::utf8(utf8.data(), int(utf8.size()));
}

std::string std_of(const String &s) {
	return s.utf8().get_data();
}

TempDir::TempDir() {
	std::random_device rd;
	const auto base = std::filesystem::temp_directory_path();
	for (int attempt = 0; attempt < 100; attempt++) {
		auto candidate = base / ("qm-engine-test-" + std::to_string(rd()));
		if (std::filesystem::create_directory(candidate)) {
			dir = candidate;
			return;
		}
	}
	throw std::runtime_error("cannot create a scratch directory");
}

TempDir::~TempDir() {
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
}

std::string TempDir::write(const std::string &name, const std::vector<uint8_t> &bytes) const {
	const std::string p = path(name);
	std::ofstream out(p, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
	if (!out) {
		throw std::runtime_error("cannot write " + p);
	}
	return p;
}

EngineOutput::EngineOutput() {
	error_handler.userdata = this;
	error_handler.errfunc = [](void *ud, const char *, const char *, int, const char *p_error, const char *p_message, bool, ErrorHandlerType) {
		auto *self = static_cast<EngineOutput *>(ud);
		self->errors.emplace_back((p_message && p_message[0]) ? p_message : p_error);
		self->conditions.emplace_back(p_error ? p_error : "");
	};
	add_error_handler(&error_handler);

	print_handler.userdata = this;
	print_handler.printfunc = [](void *ud, const String &p_string, bool, bool) {
		static_cast<EngineOutput *>(ud)->lines.emplace_back(p_string.utf8().get_data());
	};
	add_print_handler(&print_handler);
}

EngineOutput::~EngineOutput() {
	remove_error_handler(&error_handler);
	remove_print_handler(&print_handler);
}

} // namespace qmtest
