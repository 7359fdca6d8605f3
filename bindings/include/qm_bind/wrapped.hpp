// The C++ side of an extension class instance: linked to the engine object
// that the engine sees, and registered under the class's name.
#pragma once

#include <string>

#include "qm_bind/interface.hpp"
#include "qm_bind/static_value.hpp"

namespace qm::bind {

class Wrapped {
public:
	Wrapped(const Wrapped &) = delete;
	Wrapped &operator=(const Wrapped &) = delete;
	virtual ~Wrapped() = default;

	virtual bool is_extension_class() const { return true; }
	// Engine notifications reach the instance here; the default ignores them.
	virtual void notification(int32_t) {}
	virtual const char *extension_class_name() const = 0;

	GDExtensionObjectPtr owner() const { return owner_; }
	GDObjectInstanceID instance_id() const { return api.object_get_instance_id(owner_); }

	// "<Class#id>", the text form of an instance.
	std::string to_text() const;

protected:
	Wrapped() = default;

private:
	friend class ClassDB;
	GDExtensionObjectPtr owner_ = nullptr;
};

// Names of the engine classes that the library refers to.
namespace engine_class {
inline const StaticName Object{ "Object" };
inline const StaticName RefCounted{ "RefCounted" };
inline const StaticName Node{ "Node" };
inline const StaticName CanvasItem{ "CanvasItem" };
inline const StaticName Node2D{ "Node2D" };
inline const StaticName ClassDB{ "ClassDB" };
inline const StaticName Engine{ "Engine" };
} // namespace engine_class

} // namespace qm::bind

// Declares an extension class: its name and its engine parent.
#define QM_CLASS(m_class, m_parent) \
public: \
	static const ::qm::bind::StaticName &class_name() { \
		static const ::qm::bind::StaticName name{ #m_class }; \
		return name; \
	} \
	static const ::qm::bind::StaticName &parent_class_name() { return ::qm::bind::engine_class::m_parent; } \
	const char *extension_class_name() const override { return #m_class; } \
\
private:
