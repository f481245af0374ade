/*
 * Each accessor returns one function-local static table, built on first call and shared by the
 * part that fills a hook and every caller that runs it.
 */
#include "widgets/Hooks.h"

MainHooks &mainHooks()
{
    static MainHooks hooks;
    return hooks;
}

StartupHooks &startupHooks()
{
    static StartupHooks hooks;
    return hooks;
}

StockHooks &stockHooks()
{
    static StockHooks hooks;
    return hooks;
}

MemberHooks &memberHooks()
{
    static MemberHooks hooks;
    return hooks;
}

ReportHooks &reportHooks()
{
    static ReportHooks hooks;
    return hooks;
}

SaleHooks &saleHooks()
{
    static SaleHooks hooks;
    return hooks;
}
