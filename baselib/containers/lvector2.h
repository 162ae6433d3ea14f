// lvector2, lvector3, lvector4: the nested forms of lvector.
#pragma once
#include "baselib/containers/lvector.h"
#include "baselib/containers/nested_vector.h"

class lvector2 : public nested_vector<lvector2, lvector> {
 public:
  static constexpr const char* kName = "lvector2";
  static constexpr const char* kCreateTrace = "lvector2::Create";
  static constexpr const char* kReleaseTrace = "lvector2::Release";
  using nested_vector::nested_vector;
};

class lvector3 : public nested_vector<lvector3, lvector2> {
 public:
  static constexpr const char* kName = "lvector3";
  static constexpr const char* kCreateTrace = "lvector3::Create";
  static constexpr const char* kReleaseTrace = "lvector3::Release";
  using nested_vector::nested_vector;
};

class lvector4 : public nested_vector<lvector4, lvector3> {
 public:
  static constexpr const char* kName = "lvector4";
  static constexpr const char* kCreateTrace = "lvector4::Create";
  static constexpr const char* kReleaseTrace = "lvector4::Release";
  using nested_vector::nested_vector;
};
