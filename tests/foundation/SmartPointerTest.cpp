// SPDX-License-Identifier: MIT
#include "Utilities/Tools/SmartPointer.h"
#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <stdexcept>
#include <vector>

using Varneth::Utilities::Exceptions::InvalidArgumentException;
using Varneth::Utilities::Exceptions::NullPointerException;
using Varneth::Utilities::Tools::SmartPointer;

namespace Demo {

// Counts destructions, so that a test sees exactly when and how often an object dies.
struct Widget {
    explicit Widget(int* destroyed) : destroyed(destroyed) {}
    virtual ~Widget() { ++*destroyed; }
    int* destroyed;
    int value = 0;
    SmartPointer<Widget> next;
};

struct Gadget : Widget {
    using Widget::Widget;
};

} // namespace Demo

using Demo::Widget;

TEST(SmartPointer, TheLastOfThreeCopiesDestroysTheObjectOnce) {
    int destroyed = 0;
    auto first = std::make_unique<SmartPointer<Widget>>(new Widget(&destroyed));
    auto second = std::make_unique<SmartPointer<Widget>>(*first);
    SmartPointer<Widget> third;
    third = *second;
    EXPECT_EQ(third.UseCount(), 3);
    EXPECT_TRUE(third == *first);

    first.reset();
    second.reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(third.UseCount(), 1);
    third = SmartPointer<Widget>();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(third.IsNull());
}

TEST(SmartPointer, AssignmentReleasesWhatWasHeldEvenWhenTheSourceLivesInIt) {
    int destroyed = 0;
    SmartPointer<Widget> head(new Widget(&destroyed));
    head->next = SmartPointer<Widget>(new Widget(&destroyed));
    head->next->value = 2;
    // The source of the assignment is a member of the object that the assignment releases.
    head = head->next;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(head->value, 2);
    EXPECT_EQ(head.UseCount(), 1);

    head = head;
    EXPECT_EQ(head.UseCount(), 1);
    EXPECT_EQ(destroyed, 1);
}

TEST(SmartPointer, EmptyAccessNamesTheClassAndTheOperator) {
    const SmartPointer<Widget> empty;
    struct Case {
        std::function<void()> access;
        const char* op;
    } cases[] = {{[&] { (void)empty->value; }, "->"}, {[&] { (void)(*empty).value; }, "\\*"}};
    for (const Case& c : cases) {
        try {
            c.access();
            FAIL() << c.op;
        } catch (const NullPointerException& e) {
            EXPECT_STREQ(e.what(), "accessed null pointer (Demo::Widget)");
            ASSERT_EQ(e.Trace().size(), 1u);
            EXPECT_TRUE(std::regex_match(
                e.Trace()[0],
                std::regex(
                    std::string(
                        R"(::Varneth::Utilities::Tools::SmartPointer<class Demo::Widget>::operator)") +
                    c.op + R"(\(\): Utilities/Tools/SmartPointer\.h:\d+)")))
                << e.Trace()[0];
        }
    }
}

TEST(SmartPointer, AssigningZeroReleasesAndAnyOtherNumberFails) {
    int destroyed = 0;
    SmartPointer<Widget> p(new Widget(&destroyed));
    SmartPointer<Widget> copy = p;
    p = 0;
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(copy.UseCount(), 1);
    EXPECT_EQ(destroyed, 0);
    copy = 0L;
    EXPECT_EQ(destroyed, 1);

    SmartPointer<Widget> kept(new Widget(&destroyed));
    try {
        Q5_GUARD("Test::Assign")
        kept = 5;
        Q5_CATCH()
        FAIL();
    } catch (const InvalidArgumentException& e) {
        EXPECT_STREQ(e.what(), "SmartPointer<T>& operator =(long) argument was != Zero");
    }
    EXPECT_FALSE(kept.IsNull());
    EXPECT_EQ(destroyed, 1);
}

TEST(SmartPointer, SharesADerivedObjectAndDestroysItOnce) {
    int destroyed = 0;
    SmartPointer<Demo::Gadget> gadget(new Demo::Gadget(&destroyed));
    SmartPointer<Widget> widget = gadget;
    EXPECT_EQ(gadget.UseCount(), 2);
    EXPECT_TRUE(widget == gadget);
    gadget = 0;
    EXPECT_EQ(destroyed, 0);
    widget = 0;
    EXPECT_EQ(destroyed, 1);
}

TEST(SmartPointer, ACopyBeyondTheCountsRangeFailsInsteadOfWrapping) {
    int destroyed = 0;
    SmartPointer<Widget> original(new Widget(&destroyed));
    std::vector<SmartPointer<Widget>> copies;
    copies.reserve(std::numeric_limits<uint16_t>::max());
    while (original.UseCount() < std::numeric_limits<uint16_t>::max())
        copies.push_back(original);
    EXPECT_THROW(SmartPointer<Widget> one(original), std::overflow_error);
    SmartPointer<Widget> target;
    EXPECT_THROW(target = original, std::overflow_error);
    EXPECT_TRUE(target.IsNull());

    copies.clear();
    EXPECT_EQ(original.UseCount(), 1);
    EXPECT_EQ(destroyed, 0);
    original = 0;
    EXPECT_EQ(destroyed, 1);
}
