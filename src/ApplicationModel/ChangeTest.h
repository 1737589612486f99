#pragma once

#include <utility>

// Stores `value` in `field` and emits `changed` only when the value differs: an equal assignment
// notifies no one.
template <class Object, class T, class U> bool assignIfChanged(T& field, U&& value, Object* object, void (Object::*changed)())
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    emit(object->*changed)();
    return true;
}
