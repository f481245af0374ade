// The Jet functions and the translator's helpers on PostgreSQL.
#include "data/JetSql.h"

namespace JetSql {

QStringList postgresFunctions()
{
    return {};
}

} // namespace JetSql
