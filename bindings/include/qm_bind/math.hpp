// The engine's plain geometric values: layouts of the single-precision build.
#pragma once

namespace qm::bind {

struct Vector2 {
	float x = 0.0f;
	float y = 0.0f;
	friend bool operator==(const Vector2 &, const Vector2 &) = default;
};

struct Rect2 {
	Vector2 position;
	Vector2 size;
	friend bool operator==(const Rect2 &, const Rect2 &) = default;
};

static_assert(sizeof(Vector2) == 8 && sizeof(Rect2) == 16);

} // namespace qm::bind
