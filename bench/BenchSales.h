#pragma once
// The sales history the sales benchmarks share: 1,000,000 bills (LENSORA_BENCH_BILLS scales it)
// with five lines, three payment rows and both examination records each; built once per run.
class TestEnv;
TestEnv *salesDatabase();
