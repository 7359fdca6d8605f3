// The engine's plain geometric values: layouts of the single-precision build,
// with the few operations the library needs, computed as the engine computes
// them (in single precision, with its comparisons).
#pragma once

#include <cmath>

namespace qm::bind {

struct Vector2 {
	float x = 0.0f;
	float y = 0.0f;
	friend bool operator==(const Vector2 &, const Vector2 &) = default;

	float distance_to(const Vector2 &other) const {
		const float dx = x - other.x;
		const float dy = y - other.y;
		return std::sqrt(dx * dx + dy * dy);
	}
};

struct Rect2 {
	Vector2 position;
	Vector2 size;
	friend bool operator==(const Rect2 &, const Rect2 &) = default;

	// Overlap without borders: rectangles that only touch do not intersect.
	bool intersects(const Rect2 &other) const {
		return !(position.x >= other.position.x + other.size.x || position.x + size.x <= other.position.x ||
				position.y >= other.position.y + other.size.y || position.y + size.y <= other.position.y);
	}

	// The shared rectangle, or (0, 0, 0, 0) when the two do not intersect.
	Rect2 intersection(const Rect2 &other) const {
		if (!intersects(other)) {
			return Rect2{};
		}
		const Vector2 end{ position.x + size.x, position.y + size.y };
		const Vector2 other_end{ other.position.x + other.size.x, other.position.y + other.size.y };
		Rect2 shared;
		shared.position = { other.position.x > position.x ? other.position.x : position.x,
			other.position.y > position.y ? other.position.y : position.y };
		shared.size = { (other_end.x < end.x ? other_end.x : end.x) - shared.position.x,
			(other_end.y < end.y ? other_end.y : end.y) - shared.position.y };
		return shared;
	}
};

static_assert(sizeof(Vector2) == 8 && sizeof(Rect2) == 16);

} // namespace qm::bind
