# The README's commands are `make run`, `make test` and the optional `make package`; each bootstraps first.
# `make build`, `run` and `install` build the product alone; the test targets configure the same
# build folder with the host's tests on, so switching between them rebuilds nothing that exists.
SHELL := /bin/bash
BUILD := build
JOBS ?= 2
CONFIGURE := cmake -S . -B $(BUILD)/cmake -DCMAKE_BUILD_TYPE=Release

# The page is rebuilt only when one of its sources is newer than the last build.
PAGE_SOURCES := $(shell find app workspace discovery library writing reading graph tools references pages \
	-type f 2>/dev/null) scripts/build-page.mjs package-lock.json tsconfig.json


.PHONY: demo
.PHONY: bootstrap build page host host-tests run test test-host-unit test-host-func test-unit \
	test-e2e test-webkit bench install package clean

bootstrap:
	bash scripts/bootstrap.sh

page: $(BUILD)/page/.stamp

$(BUILD)/page/.stamp: $(PAGE_SOURCES)
	node scripts/build-page.mjs

host: page
	$(CONFIGURE) -DLUMEO_BUILD_TESTS=OFF >/dev/null
	cmake --build $(BUILD)/cmake -j$(JOBS)

host-tests: page
	$(CONFIGURE) -DLUMEO_BUILD_TESTS=ON >/dev/null
	cmake --build $(BUILD)/cmake -j$(JOBS)

build: host

run: bootstrap build
	bash scripts/run.sh

test: bootstrap host-tests
	bash scripts/test-all.sh

test-host-unit: host-tests
	ctest --test-dir $(BUILD)/cmake -L unit --output-on-failure

test-host-func: host-tests
	ctest --test-dir $(BUILD)/cmake -L functional --output-on-failure

test-unit:
	npm run --silent test:unit

test-e2e:
	npm run --silent test:e2e

# The journeys in the real engine drive the host's WebDriver test executable.
test-webkit: host-tests
	npm run --silent test:webkit

# Every benchmark in bench/ (bench/run.sh); the start-up and two-engine ones drive the host's test build.
bench: host-tests
	bash bench/run.sh

# The fake services and the app's test build pointed at them, with a sample library.
demo: bootstrap host-tests
	bash scripts/demo.sh

install: build
	cmake --install $(BUILD)/cmake

# The Debian package build/lumeo-dravo_<version>_<arch>.deb, from a build of its own with Debian's
# flags, checked by lintian (packaging/build-deb.sh).
package: bootstrap page
	bash packaging/build-deb.sh

clean:
	rm -rf $(BUILD)
