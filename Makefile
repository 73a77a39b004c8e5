# The README's two commands are `make run` and `make test`; both bootstrap first.
SHELL := /bin/bash
BUILD := build
JOBS ?= 2

.PHONY: bootstrap build page host run test test-host-unit test-host-func test-unit test-e2e bench install clean

bootstrap:
	bash scripts/bootstrap.sh

page:
	node scripts/build-page.mjs

host: page
	cmake -S . -B $(BUILD)/cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD)/cmake -j$(JOBS)

build: host

run: bootstrap build
	bash scripts/run.sh

test: bootstrap build
	bash scripts/test-all.sh

test-host-unit:
	ctest --test-dir $(BUILD)/cmake -L unit --output-on-failure

test-host-func:
	ctest --test-dir $(BUILD)/cmake -L functional --output-on-failure

test-unit:
	npm run --silent test:unit

test-e2e:
	npm run --silent test:e2e

bench: build
	bash bench/run.sh

install: build
	cmake --install $(BUILD)/cmake

clean:
	rm -rf $(BUILD)
