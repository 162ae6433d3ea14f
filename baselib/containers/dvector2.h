// dvector2, dvector3, dvector4: the nested forms of dvector.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/containers/nested_vector.h"

class dvector2 : public nested_vector<dvector2, dvector> {
 public:
  static constexpr const char* kName = "dvector2";
  static constexpr const char* kCreateTrace = "dvector2::Create";
  static constexpr const char* kReleaseTrace = "dvector2::Release";
  using nested_vector::nested_vector;
};

class dvector3 : public nested_vector<dvector3, dvector2> {
 public:
  static constexpr const char* kName = "dvector3";
  static constexpr const char* kCreateTrace = "dvector3::Create";
  static constexpr const char* kReleaseTrace = "dvector3::Release";
  using nested_vector::nested_vector;
};

class dvector4 : public nested_vector<dvector4, dvector3> {
 public:
  static constexpr const char* kName = "dvector4";
  static constexpr const char* kCreateTrace = "dvector4::Create";
  static constexpr const char* kReleaseTrace = "dvector4::Release";
  using nested_vector::nested_vector;
};
