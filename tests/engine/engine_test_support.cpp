/*
 * Gives the engine tests their text and path conversions, scratch files, environment changes and a
 * record of engine output. Paths cross the interface as UTF-8 strings and become
 * std::filesystem::path only inside. TempDir and EngineOutput tie their effects to their lifetime:
 * the directory is removed, and the handlers are unregistered, on destruction.
 */
#include "engine_test_support.h"

#include "core/io/file_access.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace qmtest {

String string_of(const std::string &utf8) {
	return String::utf8(utf8.data(), int(utf8.size()));
}

// Built from a C string, so the result ends at the first zero byte.
std::string std_of(const String &s) {
	return s.utf8().get_data();
}

std::filesystem::path path_from_utf8(const std::string &p_utf8) {
	return std::filesystem::path(std::u8string(p_utf8.begin(), p_utf8.end()));
}

std::string utf8_of(const std::filesystem::path &p_path) {
	const std::u8string text = p_path.u8string();
	return std::string(text.begin(), text.end());
}

TempDir::TempDir() {
	std::random_device rd;
	const auto base = std::filesystem::temp_directory_path();
	for (int attempt = 0; attempt < 100; attempt++) {
		auto candidate = base / ("qm-engine-test-" + std::to_string(rd()));
		// False means the name is already taken, and another random number is tried; other
		// failures throw. dir is set only for a directory made here, so the destructor never
		// removes someone else's.
		if (std::filesystem::create_directory(candidate)) {
			dir = candidate;
			return;
		}
	}
	throw std::runtime_error("cannot create a scratch directory");
}

TempDir::~TempDir() {
	std::error_code ec;
	// The error_code overload is used because an exception leaving a destructor would end the test
	// program.
	std::filesystem::remove_all(dir, ec);
}

std::string TempDir::write(const std::string &name, const std::vector<uint8_t> &bytes) const {
	const std::filesystem::path p = dir / path_from_utf8(name);
	std::filesystem::create_directories(p.parent_path());
	std::ofstream out(p, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
	// A failed open also leaves the stream in a failed state, so it is caught here too.
	if (!out) {
		throw std::runtime_error("cannot write " + utf8_of(p));
	}
	return utf8_of(p);
}

// Creates the file empty, extends it to gap bytes, then appends: a gap of 4096 and 3 bytes give a
// file of 4099.
std::string TempDir::write_after_gap(const std::string &name, uint64_t gap, const std::vector<uint8_t> &bytes) const {
	const std::string written = write(name, {});
	const std::filesystem::path p = path_from_utf8(written);
	std::filesystem::resize_file(p, gap);
	std::ofstream out(p, std::ios::binary | std::ios::app);
	out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
	// Closing flushes the buffered bytes, which file_size below would otherwise miss.
	out.close();
	if (!out || std::filesystem::file_size(p) != gap + bytes.size()) {
		throw std::runtime_error("cannot write " + written);
	}
	return written;
}

std::optional<std::string> read_through_engine(const std::string &p_path) {
	Ref<FileAccess> f = FileAccess::open(string_of(p_path), FileAccess::READ);
	if (f.is_null()) {
		return std::nullopt;
	}
	// An empty file yields an empty string, which differs from the nullopt of a failed or short
	// read.
	std::string content(size_t(f->get_length()), '\0');
	if (f->get_buffer(reinterpret_cast<uint8_t *>(content.data()), content.size()) != content.size()) {
		return std::nullopt;
	}
	return content;
}

void set_environment(const char *p_name, const char *p_value) {
#ifdef _WIN32
	_putenv_s(p_name, p_value);
#else
	setenv(p_name, p_value, 1);
#endif
}

void unset_environment(const char *p_name) {
#ifdef _WIN32
	// An empty value removes the variable.
	_putenv_s(p_name, "");
#else
	unsetenv(p_name);
#endif
}

EngineOutput::EngineOutput() {
	// The callbacks capture nothing, so they find their recorder through userdata; the object must
	// stay at this address while registered.
	error_handler.userdata = this;
	error_handler.errfunc = [](void *ud, const char *, const char *, int, const char *p_error, const char *p_message, bool, ErrorHandlerType) {
		auto *self = static_cast<EngineOutput *>(ud);
		// Both vectors grow by one per error, so the same index in errors and conditions means the
		// same report.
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
	// The engine holds pointers to these members, so they must be unregistered before they are
	// destroyed.
	remove_error_handler(&error_handler);
	remove_print_handler(&print_handler);
}

} // namespace qmtest
