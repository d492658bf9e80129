#pragma once
// An App whose serial ports are a bench of fakes.
#include "app_fixture.h"
#include "fake_ports.h"

namespace tav::test {

class BenchAppFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (HasFatalFailure()) return;
        app_->link().setSerialAccess(bench_.access());
    }
    // AppFixture::TearDown ends the App before the bench its ports report to is destroyed.
    FakeBench bench_;
};

}  // namespace tav::test
