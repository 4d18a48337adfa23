#pragma once
// The product as a host loads it: the shared library opened by path at run time, its
// functions looked up by name. Only the C interface of q5table.h is used; the declarations
// there give each function its type.
#include "q5table.h"

#include <string>

namespace q5test {

class ProductLibrary {
public:
    /// Opens the library at `path`; throws std::runtime_error with the loader's reason when
    /// it or one of the functions below cannot be found.
    explicit ProductLibrary(const std::string& path);
    ~ProductLibrary();
    ProductLibrary(const ProductLibrary&) = delete;
    ProductLibrary& operator=(const ProductLibrary&) = delete;

    decltype(&Q5_SetOption) SetOption = nullptr;
    decltype(&Q5_GetOption) GetOption = nullptr;
    decltype(&Q5_IsTableConnected) IsTableConnected = nullptr;
    decltype(&Q5_GetPosition) GetPosition = nullptr;
    decltype(&Q5_SetPosition) SetPosition = nullptr;
    decltype(&Q5_GoToHomePosition) GoToHomePosition = nullptr;
    decltype(&Q5_Calibrate) Calibrate = nullptr;
    decltype(&Q5_Scan) Scan = nullptr;
    decltype(&Q5_GetNumberOfAvailableSamples) GetNumberOfAvailableSamples = nullptr;
    decltype(&Q5_GetTriStimulus) GetTriStimulus = nullptr;

private:
    template <class Function>
    void Bind(Function& function, const char* name);

    void* handle_ = nullptr;
};

} // namespace q5test
