# User-facing commands: `make run` and `make test`; `make bench` for the benchmarks;
# `make install` (PREFIX, default /usr/local, and DESTDIR), `make uninstall`, `make package`.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run test bench deps release debug tsan clean format install uninstall package

deps:
	@bash scripts/install-deps.sh

# The program (and the benchmarks); the tests are built and run by `make test`.
release: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
	cmake --build build/release -j $(JOBS)

debug: deps
	cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON >/dev/null
	cmake --build build/debug -j $(JOBS)

# The scan and its tests alone, under ThreadSanitizer.
tsan: deps
	cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DQM_TSAN=ON -DQM_BENCH=OFF >/dev/null
	cmake --build build/tsan -j $(JOBS) --target quiltmapper_scan_tests

run: release
	./build/release/quiltmapper

# A hung test fails after five minutes instead of holding the run; finding no test is a failure.
# The release build is made too: the optimizer finds warnings (and so -Werror failures) that the
# debug build does not.
test: debug tsan release
	cd build/debug && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error \
	  --timeout 300 -j $(JOBS)
	cd build/tsan && QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" ctest \
	  --output-on-failure --no-tests=error --timeout 300 -j $(JOBS)

# Installs under $(DESTDIR)$(PREFIX); build/release/make-install-manifest.txt lists what went
# where (its own list: `make package` does not touch it).
install: release
	bash scripts/install.sh build/release "$(PREFIX)" "$(DESTDIR)"

# Removes exactly the files of the last `make install`, as its manifest lists them (give the
# same DESTDIR); never the files of the package.
uninstall:
	bash scripts/uninstall.sh build/release/make-install-manifest.txt "$(DESTDIR)"

# The Debian package build/release/quiltmapper_<version>_<arch>.deb.
package: release
	cd build/release && cpack -G DEB

bench:
	@bash scripts/install-deps.sh --bench
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
	cmake --build build/release -j $(JOBS)
	bash bench/run.sh build/release

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
