# Lensora: one-command set-up, build, run and test on Debian.
BUILD ?= build
JOBS ?= $(shell nproc)
# ccache shares its cache between build folders of this tree.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache

.PHONY: setup configure build run test bench soak fuzz clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/lensora $(ARGS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: setup
	@cmake -S . -B $(BUILD)-bench $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DLENSORA_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS) --target lensora_bench
	QT_QPA_PLATFORM=offscreen $(BUILD)-bench/bin/lensora_bench

# Long reliability runs: 200 kill -9 trials of the checkout posting, two processes
# settling 2,000 bills each on one database, four on one PostgreSQL database.
soak: build
	soak/checkout_soak.sh $(BUILD)/bin/checkout_driver 200 2000
	soak/checkout_race_pg.sh $(BUILD)/bin/checkout_driver 4 2000

fuzz: setup
	@dpkg-query -W -f='$${Status}' clang 2>/dev/null | grep -q 'ok installed' && dpkg-query -W -f='$${Status}' libclang-rt-14-dev 2>/dev/null | grep -q 'ok installed' || (apt-get update && apt-get install -y clang libclang-rt-14-dev)
	@cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLENSORA_FUZZ=ON >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_jetsql fuzz_inifile fuzz_workbook

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz
