#include "base/RichTypes.h"

#include <string>

namespace {

class RichTypesCategoryImpl : public std::error_category {
public:
    const char* name() const noexcept override { return "RichTypes"; }

    std::string message(int code) const override {
        switch (code) {
        case 1:
            return "Unable to create fraction with zero denominator";
        case 2:
            return "Unable to assign an empty value to NonEmptyString";
        case 3:
            return "Unable to use non-initialized NonEmptyString";
        case 4:
            return "Unable to use Variant having undefined type";
        default:
            return "No error text available for code " + std::to_string(code);
        }
    }
};

}  // namespace

const std::error_category& RichTypesCategory() {
    static const RichTypesCategoryImpl category;
    return category;
}

std::error_code MakeRichTypesErrorCode(int code) { return {code, RichTypesCategory()}; }

void ThrowRichTypesError(RichTypesError error) {
    const std::error_code code = MakeRichTypesErrorCode(static_cast<int>(error));
    // Without a what-argument, what() is the category's message alone.
    throw std::system_error(code);
}
