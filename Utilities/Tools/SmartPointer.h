#pragma once
#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Location.h"
#include "Utilities/Exceptions/TypeName.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <typeinfo>

namespace Varneth::Utilities::Tools {

/// The library's shared owning pointer. Copies share one reference count; the last
/// release destroys the object. Not thread-safe: a pointer and its copies belong to one
/// thread at a time. Access through an empty pointer throws NullPointerException.
template <class T>
class SmartPointer {
public:
    SmartPointer() = default;
    /// Takes ownership of a newly created object (null gives an empty pointer).
    explicit SmartPointer(T* object)
        : count_(object ? new uint16_t(1) : nullptr), object_(object) {}
    SmartPointer(const SmartPointer& other) : count_(other.count_), object_(other.object_) {
        Retain();
    }
    /// Shares an object of a derived class.
    template <class U>
    SmartPointer(const SmartPointer<U>& other) : count_(other.count_), object_(other.object_) {
        Retain();
    }
    ~SmartPointer() { Release(); }

    SmartPointer& operator=(const SmartPointer& other) {
        if (this != &other) {
            Release();
            count_ = other.count_;
            object_ = other.object_;
            Retain();
        }
        return *this;
    }
    /// Only 0 is accepted: it releases the object and empties the pointer.
    SmartPointer& operator=(long zero) {
        if (zero != 0)
            throw std::invalid_argument("SmartPointer<T>& operator =(long) argument was != Zero");
        Release();
        return *this;
    }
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
            ++*count_;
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
