// The enumeration names that constants are registered under.
#include <gtest/gtest.h>

#include "qm_bind/class_db.hpp"

namespace qm::test {
namespace {

TEST(EnumerationName, JoinsTheLastTwoPartsOfAQualifiedName) {
	// A lone name stays as it is, and a leading "::" or doubled separators add no empty part:
	// "a::::b::c" still ends in "b" and "c", giving "b.c".
	const struct {
		const char *qualified;
		const char *name;
	} cases[] = {
		{ "qm::client_native::EffectStateCodec::StateKind", "EffectStateCodec.StateKind" },
		{ "ns::Class::Enum", "Class.Enum" },
		{ "Class::Enum", "Class.Enum" },
		{ "Enum", "Enum" },
		{ "::Class::Enum", "Class.Enum" },
		{ "a::::b::c", "b.c" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(bind::enumeration_name(c.qualified), c.name) << c.qualified;
	}
}

} // namespace
} // namespace qm::test
