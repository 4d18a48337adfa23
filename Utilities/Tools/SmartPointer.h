// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Location.h"
#include "Utilities/Exceptions/TypeName.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

namespace Varneth::Utilities::Tools {

/// The library's shared owning pointer. Copies share one reference count; the last
/// release destroys the object. Not thread-safe: a pointer and its copies belong to one
/// thread at a time. Access through an empty pointer throws NullPointerException.
template <class T>
class SmartPointer {
public:
    SmartPointer() = default;
    /// Takes ownership of a newly created object (null gives an empty pointer). When the
    /// count cannot be allocated, the object is destroyed before the failure passes on.
    explicit SmartPointer(T* object) : object_(object) {
        if (!object)
            return;
        try {
            count_ = new uint16_t(1);
        } catch (...) {
            delete object;
            throw;
        }
    }
    SmartPointer(const SmartPointer& other) : count_(other.count_), object_(other.object_) {
        Retain();
    }
    /// Shares an object of a derived class; T must have a virtual destructor, since the last
    /// release may happen through this pointer.
    template <class U>
    SmartPointer(const SmartPointer<U>& other) : count_(other.count_), object_(other.object_) {
        static_assert(std::is_same_v<T, U> || std::has_virtual_destructor_v<T>,
                      "SmartPointer<Base> from SmartPointer<Derived> needs a virtual ~Base()");
        Retain();
    }
    ~SmartPointer() { Release(); }

    SmartPointer& operator=(const SmartPointer& other) {
        if (this == &other)
            return *this;
        // Shares first and releases after: `other` may live inside the object released here.
        uint16_t* count = other.count_;
        T* object = other.object_;
        if (count)
            Retain(count);
        Release();
        count_ = count;
        object_ = object;
        return *this;
    }
    /// Only 0 is accepted: it releases the object and empties the pointer. Any other number
    /// throws std::invalid_argument.
    SmartPointer& operator=(long zero) {
        if (zero != 0)
            throw std::invalid_argument("SmartPointer<T>& operator =(long) argument was != Zero");
        Release();
        return *this;
    }
    /// `p = 0` as an int literal would otherwise be ambiguous between long and nullptr_t.
    SmartPointer& operator=(int zero) { return operator=(long(zero)); }
    SmartPointer& operator=(std::nullptr_t) {
        Release();
        return *this;
    }

    T* operator->() const {
        if (!object_)
            ThrowNull("->", __FILE__, __LINE__);
        return object_;
    }
    T& operator*() const {
        if (!object_)
            ThrowNull("*", __FILE__, __LINE__);
        return *object_;
    }

    T* Get() const { return object_; }
    bool IsNull() const { return object_ == nullptr; }
    explicit operator bool() const { return object_ != nullptr; }
    uint16_t UseCount() const { return count_ ? *count_ : 0; }

    template <class U>
    bool operator==(const SmartPointer<U>& other) const {
        return object_ == other.Get();
    }
    template <class U>
    bool operator!=(const SmartPointer<U>& other) const {
        return object_ != other.Get();
    }

private:
    template <class U>
    friend class SmartPointer;

    void Retain() {
        if (count_)
            Retain(count_);
    }
    /// The count is 16 bits wide; one more copy past its maximum would wrap it and let an
    /// early release destroy an object still in use, so such a copy fails instead.
    static void Retain(uint16_t* count) {
        if (*count == std::numeric_limits<uint16_t>::max())
            throw std::overflow_error("SmartPointer<T> reference count overflow");
        ++*count;
    }
    void Release() {
        uint16_t* count = count_;
        T* object = object_;
        count_ = nullptr;
        object_ = nullptr;
        if (count && --*count == 0) {
            delete count;
            delete object;
        }
    }
    [[noreturn]] static void ThrowNull(const char* op, const char* file, int line) {
        const std::string name = Exceptions::TypeName(typeid(T));
        throw Exceptions::NullPointerException(
            "accessed null pointer (" + name + ")",
            Exceptions::MakeLocation(
                "", "Varneth::Utilities::Tools::SmartPointer<class " + name + ">::operator" + op,
                file, line));
    }

    uint16_t* count_ = nullptr;
    T* object_ = nullptr;
};

} // namespace Varneth::Utilities::Tools
