// Building blocks for hand-laid test payloads, placed by the wire format's own
// field offsets (voffsets) rather than the generated builders, and a reader
// of encoded envelopes by the same offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace qm::test {

using Bytes = std::vector<std::uint8_t>;

namespace envelope_field {
constexpr flatbuffers::voffset_t message_type = 4, message = 6;
}

// The fields of an EntityRef table.
struct EntityRefFields {
	std::int64_t id = 0;
	std::uint32_t generation = 0;
};

// An EntityRef table holding both fields as given, zeros included, so that a
// present zero is written as a field.
inline flatbuffers::Offset<void> entity_ref_table(flatbuffers::FlatBufferBuilder &builder, const EntityRefFields &ref) {
	const auto start = builder.StartTable();
	builder.AddElement<std::int64_t>(4, ref.id);
	builder.AddElement<std::uint32_t>(6, ref.generation);
	return flatbuffers::Offset<void>(builder.EndTable(start));
}

// A one-field table whose field 0 is a string (a StringWrapper); without a
// value the table has no field.
inline flatbuffers::Offset<void> string_wrapper_table(flatbuffers::FlatBufferBuilder &builder, const std::optional<std::string> &value) {
	flatbuffers::Offset<flatbuffers::String> text;
	if (value) {
		text = builder.CreateString(*value);
	}
	const auto start = builder.StartTable();
	if (value) {
		builder.AddOffset(4, text);
	}
	return flatbuffers::Offset<void>(builder.EndTable(start));
}

// Finishes an envelope: tag 0 leaves message_type out, a null message leaves
// message out.
inline Bytes finish_envelope_bytes(flatbuffers::FlatBufferBuilder &builder, std::uint8_t tag, flatbuffers::Offset<void> message) {
	const auto start = builder.StartTable();
	if (!message.IsNull()) {
		builder.AddOffset(envelope_field::message, message);
	}
	builder.AddElement<std::uint8_t>(envelope_field::message_type, tag, 0);
	builder.Finish(flatbuffers::Offset<void>(builder.EndTable(start)));
	return Bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// Reads an envelope by field offsets; the caller has checked that it verifies.
class EncodedEnvelope {
public:
	explicit EncodedEnvelope(const Bytes &bytes) : root_(flatbuffers::GetRoot<flatbuffers::Table>(bytes.data())) {}

	std::uint8_t tag() const { return root_->GetField<std::uint8_t>(envelope_field::message_type, 0); }
	const flatbuffers::Table *message() const { return root_->GetPointer<const flatbuffers::Table *>(envelope_field::message); }

	// The voffsets present in a table, in ascending order.
	static std::vector<int> fields(const flatbuffers::Table *table) {
		std::vector<int> present;
		for (flatbuffers::voffset_t field = 4; field < 64; field += 2) {
			if (table->CheckField(field)) {
				present.push_back(field);
			}
		}
		return present;
	}

private:
	const flatbuffers::Table *root_;
};

} // namespace qm::test
