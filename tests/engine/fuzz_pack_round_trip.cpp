// libFuzzer target for the pack registry, FileAccessPack and qm-pack-check,
// on sealed packs the test writer makes from the input (layout in
// pack_round_trip_input.h).
//
// Property, for every input:
//  1. Round trip. The pack is registered as the runtime registers it at
//     start-up (add_pack(path, false, 0)). It is accepted unless a path is
//     longer than 4096 bytes, without messages. Every entry opens by its own
//     path (an entry whose simplified path came earlier serves the earlier
//     entry), and under the input's seeks, end-relative seeks and reads of
//     any length (past the end too) gives exactly the bytes written, with the
//     position and end-of-file state of the runtime's pack file access.
//     qm-pack-check lists the entries and writes the chosen one byte for byte.
//     Writing to an entry fails with the runtime's message and changes
//     nothing; removing a path and clearing the registry forget the paths.
//  2. Damage. The input then flips, truncates, overwrites or inserts bytes of
//     the sealed file, and separately changes directory records (sizes,
//     offsets, the encrypted flag) before sealing a copy of the pack. For
//     both, a second, independent reading of the format (the
//     reference in sealed_pack_reference.h) says what the runtime does: the
//     pack is refused exactly when the reference refuses it, with only the
//     message of a directory stream that failed to open; otherwise each
//     registered entry reads the damaged file's bytes (plain) or the
//     decrypted stream (encrypted), or fails to open with the encrypted file
//     access's message and the pack file access's one. qm-pack-check exits
//     with the matching status and output.
// Each input starts with no registry and leaves none behind; the engine's
// messages are collected per input and dropped with it.

#include "core/core_globals.h"
#include "core/io/file_access_pack.h"
#include "engine_test_support.h"
#include "pack_check.h"
#include "pack_round_trip_input.h"
#include "sealed_pack_reference.h"
#include "sealed_pack_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

using namespace qmtest;
using namespace qmtest::round_trip;

namespace {

const Key kKey = key_from_hex(QM_TEST_PACK_KEY_HEX);
TempDir *scratch = nullptr;

[[noreturn]] void fail(const std::string &what) {
	fprintf(stderr, "pack round trip: %s\n", what.c_str());
	abort();
}

// The description is built only when the check fails.
#define REQUIRE(m_condition, m_what) \
	do {                             \
		if (!(m_condition)) {        \
			fail(m_what);            \
		}                            \
	} while (false)

// --- The plan the input describes --------------------------------------------

struct PlannedEntry {
	std::string path;
	std::optional<std::string> canonical; // the simplified path, for built paths
	Bytes content;
	bool encrypted = false;
};

struct OperationStep {
	uint8_t kind;
	uint32_t value;
};

struct DamageStep {
	uint8_t kind;
	uint8_t region;
	uint32_t at;
	uint32_t value;
};

struct EditStep {
	uint8_t entry;
	uint8_t field;
	uint32_t value;
};

struct Plan {
	Bytes prefix;
	std::vector<PlannedEntry> entries;
	std::vector<OperationStep> operations;
	std::vector<DamageStep> damages;
	std::vector<EditStep> edits;
	uint8_t cat_index = 0;
};

void read_built_path(InputReader &in, PlannedEntry &e) {
	const std::vector<std::string> &letters = path_letters();
	std::vector<std::string> components(in.u8() % 4 + 1);
	for (std::string &c : components) {
		const unsigned length = in.u8() % 8 + 1;
		for (unsigned i = 0; i < length; i++) {
			c += letters[in.u8() % letters.size()];
		}
		if (c == "." || c == "..") {
			c += "x";
		}
	}
	const uint8_t decorations = in.u8();

	std::string canonical;
	for (const std::string &c : components) {
		canonical += (canonical.empty() ? "" : "/") + c;
	}
	std::string path;
	for (size_t i = 0; i < components.size(); i++) {
		if (i + 1 == components.size() && i > 0 && (decorations & kDecorateUpLevel)) {
			path += "zz/../";
		}
		path += components[i];
		if (i + 1 < components.size()) {
			path += (i == 0 && (decorations & kDecorateDoubleSlash)) ? "//" : "/";
		}
	}
	if (decorations & kDecorateDotSlash) {
		path = "./" + path;
	}
	if (decorations & kDecorateResPrefix) {
		path = "res://" + path;
	}
	e.path = path;
	e.canonical = canonical;
}

Bytes patterned(uint32_t size, uint8_t seed) {
	Bytes out(size);
	uint32_t x = seed * 2654435761u + 1;
	for (uint8_t &b : out) {
		x = x * 1103515245u + 12345u;
		b = uint8_t(x >> 24);
	}
	return out;
}

Plan read_plan(const uint8_t *data, size_t size) {
	InputReader in(data, size);
	Plan plan;
	plan.prefix = in.bytes(in.u8());
	plan.entries.resize(in.u8() % kMaxEntries);
	for (PlannedEntry &e : plan.entries) {
		const uint8_t flags = in.u8();
		e.encrypted = (flags & kEncrypted) != 0;
		switch ((flags >> kPathKindShift) & 3) {
			case PathBuilt:
				read_built_path(in, e);
				break;
			case PathLong: {
				const size_t length = 4090 + in.u8() % 8;
				e.path.assign(length, char(in.u8()));
				break;
			}
			default: {
				const Bytes raw = in.bytes(in.u8());
				e.path.assign(raw.begin(), raw.end());
				break;
			}
		}
		if (flags & kPatterned) {
			const uint32_t content_size = in.u32() % (kMaxPatternSize + 1);
			e.content = patterned(content_size, in.u8());
		} else {
			e.content = in.bytes(in.u16() % (kMaxContentLength + 1));
		}
	}
	plan.operations.resize(in.u8() % kMaxOperations);
	for (OperationStep &op : plan.operations) {
		op.kind = in.u8() % 5;
		op.value = in.u32();
	}
	plan.damages.resize(in.u8() % kMaxDamages);
	for (DamageStep &d : plan.damages) {
		d.kind = in.u8() % 4;
		d.region = in.u8();
		d.at = in.u32();
		d.value = in.u32();
	}
	plan.edits.resize(in.u8() % kMaxEdits);
	for (EditStep &e : plan.edits) {
		e.entry = in.u8();
		e.field = in.u8() % 4;
		e.value = in.u32();
	}
	plan.cat_index = in.u8();
	return plan;
}

// --- What the runtime must show ------------------------------------------------

// The bytes an opened entry reads: `data` from `base` on. Plain entries read
// the pack file from their offset; encrypted ones their decrypted stream.
struct Source {
	std::shared_ptr<const Bytes> data;
	uint64_t base = 0;

	Bytes at(uint64_t position, uint64_t n) const {
		const uint64_t start = std::min<uint64_t>(base + position, data->size()); // wraps as the runtime's sum does
		const uint64_t count = std::min<uint64_t>(n, data->size() - start);
		return Bytes(data->begin() + int64_t(start), data->begin() + int64_t(start + count));
	}
};

struct ExpectedEntry {
	std::string path;
	uint64_t offset = 0;
	uint64_t size = 0;
	bool encrypted = false;
	std::optional<StreamOutcome> open_failure;
	Source source;
};

struct Expectation {
	bool accepted = false;
	std::optional<StreamOutcome> directory_failure;
	std::vector<ExpectedEntry> entries;
};

Expectation expect_from_plan(const Plan &plan, const std::vector<DirectoryRecord> &records) {
	Expectation ex;
	ex.accepted = std::all_of(plan.entries.begin(), plan.entries.end(), [](const PlannedEntry &e) { return e.path.size() <= 4096; });
	if (!ex.accepted) {
		return ex;
	}
	for (size_t i = 0; i < plan.entries.size(); i++) {
		const PlannedEntry &e = plan.entries[i];
		ExpectedEntry x;
		x.path = e.path;
		x.offset = records[i].offset;
		x.size = e.content.size();
		x.encrypted = e.encrypted;
		x.source.data = std::make_shared<const Bytes>(e.content);
		ex.entries.push_back(std::move(x));
	}
	return ex;
}

Expectation expect_from_reference(const Bytes &file) {
	const ReferenceDirectory ref = read_directory(file, kKey);
	Expectation ex;
	ex.accepted = ref.accepted;
	ex.directory_failure = ref.stream_failure;
	const auto whole_file = std::make_shared<const Bytes>(file);
	for (const DirectoryRecord &r : ref.records) {
		ExpectedEntry x;
		x.path = r.path;
		x.offset = r.offset;
		x.size = r.size;
		x.encrypted = r.flags == 1;
		if (x.encrypted) {
			StreamOpen stream = open_stream(file, r.offset, kKey);
			if (stream.outcome != StreamOutcome::Opened) {
				x.open_failure = stream.outcome;
			}
			x.source.data = std::make_shared<const Bytes>(std::move(stream.plain));
		} else {
			x.source.data = whole_file;
			x.source.base = r.offset;
		}
		ex.entries.push_back(std::move(x));
	}
	return ex;
}

// --- Reading entries ---------------------------------------------------------------

std::vector<std::string> without_unicode_reports(const std::vector<std::string> &errors) {
	std::vector<std::string> kept;
	for (const std::string &e : errors) {
		if (e.rfind("Unicode parsing error", 0) != 0) {
			kept.push_back(e);
		}
	}
	return kept;
}

// The pack file access's observable state, stepped beside the real one.
struct ReadModel {
	uint64_t size;
	const Source &source;
	uint64_t position = 0;
	bool eof = false;

	void seek(uint64_t p) {
		position = p;
		eof = p > size;
	}
	// Before the start clamps to it, as the other file accesses do.
	void seek_end(int64_t d) {
		const uint64_t back = d < 0 ? uint64_t(-(d + 1)) + 1 : 0;
		seek(d < 0 ? (back > size ? 0 : size - back) : size + uint64_t(d));
	}
	Bytes read(uint64_t n) {
		if (eof) {
			return {};
		}
		uint64_t wanted = n;
		if (n > size - position) {
			eof = true;
			wanted = size - position;
		}
		if (wanted == 0) {
			return {};
		}
		Bytes got = source.at(position, wanted);
		position += got.size();
		if (got.size() < wanted) {
			eof = true;
		}
		return got;
	}
};

// Writes and reopening fail with the pack file access's message and leave
// reading as it was.
void try_write(const Ref<FileAccess> &f, uint64_t value, EngineOutput &output, const std::string &path) {
	const uint8_t byte = 0x42;
	std::string expected;
	switch (value % 4) {
		case 0:
			REQUIRE(!f->store_buffer(&byte, 1), path + ": a pack file stored bytes");
			expected = "Can't store to a file opened in a pack.";
			break;
		case 1:
			REQUIRE(f->resize(int64_t(value)) == FAILED, path + ": a pack file was resized");
			expected = "Can't resize a file opened in a pack.";
			break;
		case 2:
			f->flush();
			expected = "Can't flush a file opened in a pack.";
			break;
		default:
			REQUIRE(f->open_internal(string_of(path), FileAccess::READ) == ERR_UNAVAILABLE, path + ": a pack file reopened");
			expected = "Can't open pack-referenced file.";
			break;
	}
	REQUIRE(!output.errors.empty() && output.errors.back() == expected, path + ": a write did not report \"" + expected + "\"");
	output.errors.pop_back();
}

// Not an input operation: a read of exactly the value's length.
constexpr uint8_t OpReadWhole = 0xFF;

void step(const Ref<FileAccess> &f, ReadModel &model, uint8_t kind, uint64_t value, const std::string &path, EngineOutput &output) {
	// Seeks reach anywhere in an entry; single reads stay short so that large
	// entries keep the target fast (the whole entry is read once at the end).
	const uint64_t bounded = std::min<uint64_t>(model.size, 1 << 17);
	const uint64_t reach = std::min<uint64_t>(model.size, 1 << 12);
	switch (kind) {
		case OpSeek:
			f->seek(value % (bounded + 33));
			model.seek(value % (bounded + 33));
			break;
		case OpSeekFar:
			f->seek(UINT64_MAX - value % 16);
			model.seek(UINT64_MAX - value % 16);
			break;
		case OpSeekEnd: {
			const int64_t d = int64_t(value % (2 * bounded + 67)) - int64_t(bounded + 33);
			f->seek_end(d);
			model.seek_end(d);
			break;
		}
		case OpWrite:
			try_write(f, value, output, path);
			break;
		default: {
			const uint64_t n = kind == OpRead ? value % (reach + 65) : value;
			Bytes got(size_t(n) + 1, 0xEE);
			const uint64_t count = f->get_buffer(got.data(), n);
			REQUIRE(count <= n && got[size_t(n)] == 0xEE, path + ": read past the requested length");
			got.resize(size_t(count));
			const uint64_t from = model.position;
			const Bytes expected = model.read(n);
			REQUIRE(got == expected, path + ": a read of " + std::to_string(n) + " bytes at " + std::to_string(from) + " returned other bytes than the entry holds there");
			break;
		}
	}
	REQUIRE(f->get_position() == model.position, path + ": position " + std::to_string(f->get_position()) + ", expected " + std::to_string(model.position));
	REQUIRE(f->eof_reached() == model.eof, path + ": end-of-file state differs");
	REQUIRE(f->get_error() == (model.eof ? ERR_FILE_EOF : OK), path + ": error state differs");
}

void check_entry(const String &path, const ExpectedEntry &served, const Plan &plan, const std::string &pack, EngineOutput &output) {
	const std::string name = std_of(path);
	output.errors.clear();
	Error err = OK;
	Ref<FileAccess> f = FileAccess::open(path, FileAccess::READ, &err);
	const std::vector<std::string> errors = without_unicode_reports(output.errors);
	const size_t reported = output.errors.size();

	if (served.open_failure) {
		REQUIRE(f.is_null() && err == ERR_FILE_CANT_OPEN, name + ": a damaged encrypted entry opened");
		const std::vector<std::string> expected = {
			stream_failure_text(*served.open_failure),
			"Can't open encrypted pack-referenced file \"" + name + "\" from pack \"" + pack + "\" due to error \"File corrupt\".",
		};
		REQUIRE(errors == expected, name + ": other messages than the failed open's");
		return;
	}
	REQUIRE(f.is_valid() && err == OK, name + ": a registered entry did not open");
	REQUIRE(errors.empty(), name + ": opening reported " + (errors.empty() ? "" : errors[0]));
	REQUIRE(f->get_length() == served.size, name + ": length differs from the entry's size");
	REQUIRE(f->get_position() == 0 && !f->eof_reached(), name + ": opened away from the start");

	ReadModel model{ served.size, served.source };
	for (const OperationStep &op : plan.operations) {
		step(f, model, op.kind, op.value, name, output);
	}
	// The whole entry and one byte more, from the start.
	step(f, model, OpSeek, 0, name, output);
	step(f, model, OpReadWhole, std::min<uint64_t>(served.size, 1 << 17) + 1, name, output);
	REQUIRE(output.errors.size() == reported, name + ": reading reported errors");
	REQUIRE(!f->file_exists(path), name + ": a pack file access claims files exist");
	f->close();
	REQUIRE(!f->is_open(), name + ": still open after close");
}

// --- The whole check of one pack file ------------------------------------------------

// Without replacing, the first entry of a simplified path is the one served.
size_t first_with_key(const std::vector<String> &keys, size_t i) {
	return size_t(std::find(keys.begin(), keys.end(), keys[i]) - keys.begin());
}

std::string run_tool(const std::vector<std::string> &args, int &exit_code, std::string &err_text) {
	std::vector<const char *> argv = { "qm-pack-check" };
	for (const std::string &a : args) {
		argv.push_back(a.c_str());
	}
	char *out_buffer = nullptr;
	size_t out_size = 0;
	char *err_buffer = nullptr;
	size_t err_size = 0;
	FILE *out = open_memstream(&out_buffer, &out_size);
	FILE *err = open_memstream(&err_buffer, &err_size);
	REQUIRE(out && err, "cannot capture the tool's output");
	exit_code = run_pack_check(int(argv.size()), argv.data(), out, false, err);
	fclose(out);
	fclose(err);
	std::string text(out_buffer, out_size);
	err_text.assign(err_buffer, err_size);
	free(out_buffer);
	free(err_buffer);
	return text;
}

void check_tool(const std::string &pack, const Expectation &ex, const std::vector<String> &keys, const Plan &plan) {
	int code = -1;
	std::string err;
	const std::string listing = run_tool({ pack }, code, err);
	if (!ex.accepted) {
		REQUIRE(code == 1 && listing.empty(), "qm-pack-check listed a refused pack");
		REQUIRE(err == "qm-pack-check: " + pack + " is not a sealed pack for this build's key\n", "qm-pack-check's refusal text: " + err);
		return;
	}
	std::string expected;
	for (size_t i = 0; i < ex.entries.size(); i++) {
		const ExpectedEntry &e = ex.entries[i];
		expected += std::string(("res://" + keys[i]).utf8().get_data()) + "\t" + std::to_string(e.offset) + "\t" + std::to_string(e.size) + "\t" + (e.encrypted ? "1" : "0") + "\n";
	}
	REQUIRE(code == 0 && err.empty(), "qm-pack-check refused an accepted pack: " + err);
	REQUIRE(listing == expected, "qm-pack-check's listing differs from the directory");

	if (ex.entries.empty()) {
		return;
	}
	// The tool looks the entry up as res:// plus the argument (which may carry
	// the prefix already); only names that simplify back to their key are
	// certain to find it.
	const size_t i = plan.cat_index % ex.entries.size();
	const String tool_path = "res://" + keys[i];
	const std::string tool_arg = std_of(tool_path);
	if (PackedData::get_simplified_path(tool_path) != keys[i] || tool_arg.find('\0') != std::string::npos || string_of(tool_arg) != tool_path) {
		return;
	}
	const String absent = tool_path + "~";
	if (std::find(keys.begin(), keys.end(), PackedData::get_simplified_path(absent)) == keys.end()) {
		const std::string nothing = run_tool({ pack, "--cat", std_of(absent) }, code, err);
		REQUIRE(nothing.empty() && code == 3 && err == "qm-pack-check: no entry " + std_of(absent) + " in the pack\n", "qm-pack-check --cat of a path the pack lacks: " + err);
	}
	const bool unprefixed = (plan.cat_index & 0x80) && !keys[i].begins_with("res://");
	const ExpectedEntry &served = ex.entries[first_with_key(keys, i)];
	const std::string content = run_tool({ pack, "--cat", unprefixed ? std_of(keys[i]) : tool_arg }, code, err);
	if (served.open_failure) {
		REQUIRE(code == 3 && content.empty() && err == "qm-pack-check: cannot open " + tool_arg + "\n", "qm-pack-check --cat of a damaged encrypted entry");
		return;
	}
	const Bytes bytes = served.source.at(0, served.size);
	REQUIRE(content == std::string(bytes.begin(), bytes.end()), "qm-pack-check --cat wrote other bytes than the entry's");
	if (bytes.size() == served.size) {
		REQUIRE(code == 0 && err.empty(), "qm-pack-check --cat failed on a whole entry: " + err);
	} else {
		REQUIRE(code == 3 && err == "qm-pack-check: " + tool_arg + " ends after " + std::to_string(bytes.size()) + " of " + std::to_string(served.size) + " bytes\n", "qm-pack-check --cat of a short entry: " + err);
	}
}

void check_pack(const Bytes &file, const Expectation &ex, const Plan &plan) {
	REQUIRE(PackedData::get_singleton() == nullptr, "a pack registry is left over from an earlier input");
	const std::string pack = scratch->write("game.pck", file);

	// Keys by the runtime's simplification; the built paths check it below.
	std::vector<String> paths;
	std::vector<String> keys;
	for (const ExpectedEntry &e : ex.entries) {
		paths.push_back(string_of(e.path));
		keys.push_back(PackedData::get_simplified_path(paths.back()));
	}
	std::vector<String> distinct = keys;
	std::sort(distinct.begin(), distinct.end());
	distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

	{
		EngineOutput output;
		PackedData registry;
		// Start-up also tries candidates that are no pack: refused silently.
		REQUIRE(registry.add_pack(string_of(pack + ".absent"), false, 0) == ERR_FILE_UNRECOGNIZED, "a missing pack was accepted");
		REQUIRE(registry.add_pack(string_of(pack), false, 1 + plan.cat_index) == ERR_FILE_UNRECOGNIZED, "a pack at an offset was accepted");
		REQUIRE(output.errors.empty() && registry.get_file_count() == 0, "refusing a candidate reported or registered something");
		const Error added = registry.add_pack(string_of(pack), false, 0);
		const std::vector<std::string> errors = without_unicode_reports(output.errors);
		REQUIRE((added == OK) == ex.accepted, ex.accepted ? "an acceptable pack was refused" : "a pack the format refuses was accepted");
		if (!ex.accepted) {
			REQUIRE(added == ERR_FILE_UNRECOGNIZED && registry.get_file_count() == 0, "a refused pack registered files");
			const std::vector<std::string> expected = ex.directory_failure ? std::vector<std::string>{ stream_failure_text(*ex.directory_failure) } : std::vector<std::string>{};
			REQUIRE(errors == expected, "refusing the pack reported other messages than its directory stream's");
		} else {
			REQUIRE(errors.empty(), "registering the pack reported " + (errors.empty() ? std::string() : errors[0]));
			REQUIRE(registry.get_file_count() == int(distinct.size()), "the registry holds another number of files than the pack has paths");
			for (size_t i = 0; i < ex.entries.size(); i++) {
				check_entry(paths[i], ex.entries[first_with_key(keys, i)], plan, pack, output);
			}
			if (!paths.empty()) {
				const String &removed = paths[plan.cat_index % paths.size()];
				registry.remove_path(removed);
				REQUIRE(!registry.has_path(removed) && registry.get_file_count() == int(distinct.size()) - 1, "remove_path left the path registered");
			}
			registry.clear();
			REQUIRE(registry.get_file_count() == 0 && std::none_of(paths.begin(), paths.end(), [&](const String &p) { return registry.has_path(p); }), "clear left paths registered");
		}
	}
	REQUIRE(PackedData::get_singleton() == nullptr, "the pack registry outlived its input");
	check_tool(pack, ex, keys, plan);
}

// --- Damage ------------------------------------------------------------------------------

struct Region {
	uint64_t start;
	uint64_t end;
};

Bytes damaged(Bytes file, const Plan &plan, const std::vector<DirectoryRecord> &records, uint64_t directory_offset) {
	const uint64_t sealed_size = file.size();
	std::vector<Region> regions = { { 0, sealed_size }, { sealed_size - 32, sealed_size }, { directory_offset, sealed_size - 32 } };
	for (size_t i = 0; i < records.size(); i++) {
		regions.push_back({ records[i].offset, i + 1 < records.size() ? records[i + 1].offset : directory_offset });
	}
	for (const DamageStep &d : plan.damages) {
		const Region &r = regions[d.region % regions.size()];
		const uint64_t start = std::min<uint64_t>(r.start, file.size());
		const uint64_t end = std::min<uint64_t>(r.end, file.size());
		const uint64_t at = start + d.at % (end - start + 1);
		const uint8_t fill = uint8_t(d.value >> 8);
		const size_t count = d.value % 64 + 1;
		switch (d.kind) {
			case DamageFlip:
				if (at < file.size()) {
					file[at] ^= uint8_t(d.value) ? uint8_t(d.value) : uint8_t(1);
				}
				break;
			case DamageTruncate:
				file.resize(at);
				break;
			case DamageOverwrite:
				std::fill(file.begin() + int64_t(at), file.begin() + int64_t(std::min<uint64_t>(at + count, file.size())), fill);
				break;
			default:
				file.insert(file.begin() + int64_t(at), count, fill);
				break;
		}
	}
	return file;
}

void edit_records(std::vector<DirectoryRecord> &records, uint64_t directory_offset, const Plan &plan) {
	for (const EditStep &e : plan.edits) {
		DirectoryRecord &r = records[e.entry % records.size()];
		switch (e.field) {
			case EditSize:
				r.size = e.value;
				break;
			case EditSizeFromTop:
				r.size = UINT64_MAX - e.value;
				break;
			case EditOffset:
				r.offset = e.value % (directory_offset + 2);
				break;
			default:
				r.flags ^= 1;
				break;
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	CoreGlobals::print_error_enabled = false;
	static TempDir dir;
	scratch = &dir;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const Plan plan = read_plan(data, size);

	SealedPackWriter writer;
	writer.key = kKey;
	writer.prefix = plan.prefix;
	for (const PlannedEntry &e : plan.entries) {
		writer.add(e.path, e.content, e.encrypted);
		if (e.canonical) {
			REQUIRE(std_of(PackedData::get_simplified_path(string_of(e.path))) == *e.canonical, e.path + " does not simplify to " + *e.canonical);
		}
	}
	std::vector<DirectoryRecord> records;
	uint64_t directory_offset = 0;
	writer.edit_records = [&](std::vector<DirectoryRecord> &r, uint64_t offset) {
		records = r;
		directory_offset = offset;
	};
	const Bytes sealed = writer.build();

	// The reference must read the writer's pack as written, or it is no oracle.
	const Expectation round_trip = expect_from_plan(plan, records);
	const ReferenceDirectory ref = read_directory(sealed, kKey);
	REQUIRE(ref.accepted == round_trip.accepted && (!ref.accepted || ref.records.size() == records.size()), "the reference reads the sealed pack otherwise");
	for (size_t i = 0; i < ref.records.size(); i++) {
		const DirectoryRecord &a = ref.records[i];
		const DirectoryRecord &b = records[i];
		REQUIRE(a.path == b.path && a.offset == b.offset && a.size == b.size && a.flags == b.flags && a.md5 == b.md5, "the reference reads another record " + std::to_string(i));
	}
	check_pack(sealed, round_trip, plan);

	if (!plan.damages.empty()) {
		const Bytes broken = damaged(sealed, plan, records, directory_offset);
		check_pack(broken, expect_from_reference(broken), plan);
	}
	if (!plan.edits.empty() && !plan.entries.empty()) {
		writer.edit_records = [&](std::vector<DirectoryRecord> &r, uint64_t offset) { edit_records(r, offset, plan); };
		const Bytes edited = writer.build();
		check_pack(edited, expect_from_reference(edited), plan);
	}
	return 0;
}
