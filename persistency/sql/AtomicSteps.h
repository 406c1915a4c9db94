#pragma once

#include <string>
#include <type_traits>

#include "db/Connection.h"
#include "db/Transaction.h"

// Runs the steps of one operation so that none of them stays when a later
// one fails: inside the caller's transaction when it holds one (its
// rollback then undoes them), otherwise in a transaction of their own,
// committed after the last step.
template <typename Steps>
auto RunAtomically(db::Connection& connection, const std::string& name, const Steps& steps) {
    if (connection.InTransaction()) return steps();
    db::Transaction transaction(connection, name);
    if constexpr (std::is_void_v<decltype(steps())>) {
        steps();
        transaction.Commit();
    } else {
        auto result = steps();
        transaction.Commit();
        return result;
    }
}
