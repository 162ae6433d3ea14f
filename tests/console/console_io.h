// Test helpers of the console program: standard input fed from a text, standard
// output captured, and the console front end installed for a test.
#pragma once
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "baselib/runtime/frontend.h"
#include "console/console_frontend.h"

// Standard input reads the text while this lives.
class FedInput {
 public:
  explicit FedInput(const std::string& text) : saved_(dup(0)) {
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
    std::rewind(f);
    dup2(fileno(f), 0);
    std::fclose(f);
    __fpurge(stdin);
    std::clearerr(stdin);
  }
  ~FedInput() {
    __fpurge(stdin);
    dup2(saved_, 0);
    close(saved_);
    std::clearerr(stdin);
  }
  FedInput(const FedInput&) = delete;
  FedInput& operator=(const FedInput&) = delete;

  // What is left unread.
  static std::string rest() {
    std::string s;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) s += static_cast<char>(c);
    std::clearerr(stdin);
    return s;
  }

 private:
  int saved_;
};

// Standard output is captured while this lives; text() ends the capture.
class CapturedOutput {
 public:
  CapturedOutput() {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
  }
  ~CapturedOutput() {
    if (!done_) text();
  }
  std::string text() {
    std::fflush(stdout);
    done_ = true;
    return testing::internal::GetCapturedStdout();
  }

 private:
  bool done_ = false;
};

// The console front end, installed while this lives.
class InstalledConsole : public ConsoleFrontend {
 public:
  InstalledConsole() { previous_ = set_frontend(this); }
  ~InstalledConsole() override { set_frontend(previous_); }

 private:
  Frontend* previous_;
};
