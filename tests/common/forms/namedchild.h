#pragma once

#include "tests/support/testprinters.h"

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

// A form's child found by its object name, as the form's Designer file names
// it; a missing or differently typed child fails the test that asked for it
// and gives null.
template <typename T>
T* namedChild(const QObject* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}
