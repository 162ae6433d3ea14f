// Writer of one netCDF classic file (version byte 1, 32-bit offsets): the header of
// dimensions, attributes and variables, then the data the caller streams in order.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "baselib/containers/dvector.h"
#include "baselib/containers/ivector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/nvector.h"
#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "engine/record/record_table.h"

// netCDF type codes.
enum cdf_type : int32_t { cdf_byte = 1, cdf_char = 2, cdf_short = 3, cdf_int = 4, cdf_float = 5, cdf_double = 6 };

struct CDFattribute : counted<CDFattribute> {
  CDFattribute() = default;
  ~CDFattribute() { delete text; }
  CDFattribute(const CDFattribute&) = delete;
  CDFattribute& operator=(const CDFattribute&) = delete;

  int32_t type = 0;
  bstring name;
  // 1 or 2 values; not used for text.
  int32_t nelems = 0;
  int16_t shorts[2] = {0, 0};
  int32_t ints[2] = {0, 0};
  float floats[2] = {0, 0};
  double doubles[2] = {0, 0};
  bstring* text = nullptr;
};

// 1-based vectors of attributes and variables that grow by 8, counted on the thread.
template <class Item>
class cdf_items {
 public:
  static constexpr int kStep = 8;

  cdf_items() = default;
  ~cdf_items() { release(); }
  cdf_items(const cdf_items&) = delete;
  cdf_items& operator=(const cdf_items&) = delete;

  // Appends a cleared item and returns it.
  Item& add() {
    std::unique_ptr<Item> item(new Item());
    if (len >= cap) {
      items = regrow_slots(items, cap, cap + kStep);
      cap += kStep;
    }
    items[++len] = item.release();
    return *items[len];
  }
  void release() {
    for (int i = 1; i <= len; ++i) delete items[i];
    if (items) {
      delete[] items;
      account_bytes(-static_cast<int64_t>(cap + 1) * static_cast<int64_t>(sizeof(Item*)));
    }
    items = nullptr;
    len = cap = 0;
  }
  int length() const { return len; }
  Item& operator[](int i) { return *items[i]; }
  const Item& operator[](int i) const { return *items[i]; }

 private:
  int32_t len = 0;
  int32_t cap = 0;
  Item** items = nullptr;
};

class attvector : public cdf_items<CDFattribute> {};

struct CDFvariable : counted<CDFvariable> {
  int32_t type = 0;
  // The variable runs along the record dimension.
  bool isrecord = false;
  // Bytes of the variable (of one record of a record variable).
  int32_t vsize = 0;
  int32_t begin = 0;
  bstring name;
  nvector dims;
  attvector atts;
};

class varvector : public cdf_items<CDFvariable> {};

class CDFdataset {
 public:
  enum : int32_t { state_new = 0, state_define = 1, state_data = 2, state_written = 3 };

  CDFdataset() = default;
  ~CDFdataset() { close(); }
  CDFdataset(const CDFdataset&) = delete;
  CDFdataset& operator=(const CDFdataset&) = delete;

  // Opens the file for writing; false when it cannot be opened.
  bool create(const char* path, int buffer_size);
  int add_dim(const char* name, int length);
  int add_var(const char* name, int type, const nvector& dims);
  int add_var(const char* name, int type, int d1);
  int add_var(const char* name, int type, int d1, int d2);
  int add_var(const char* name, int type, int d1, int d2, int d3);
  int add_var(const char* name, int type, int d1, int d2, int d3, int d4);
  // Define mode: a new attribute of the variable (0 or less: global). Data mode: the
  // existing one of that type, name and count, so its value can change before the
  // header is written again; null when there is none.
  CDFattribute* find_or_add_att(int var, int nelems, int value_size, int type, const char* name);
  CDFattribute* add_att_text(int var, const char* name, const char* text);
  CDFattribute* add_att_short(int var, const char* name, int16_t v);
  CDFattribute* add_att_int(int var, const char* name, int32_t v);
  CDFattribute* add_att_float(int var, const char* name, float v);
  CDFattribute* add_att_double(int var, const char* name, double v);
  CDFattribute* add_att_int2(int var, const char* name, int32_t a, int32_t b);
  CDFattribute* add_att_float2(int var, const char* name, float a, float b);
  CDFattribute* add_att_double2(int var, const char* name, double a, double b);
  // Writes the header with the record count; in data mode over the old one, the
  // stream left at the end of the data. False outside define and data mode.
  bool write_header(int records);
  void set_data_mode() { state = state_data; }

  void putshort(int16_t v) { stream.putshort(v); }
  void putushort(uint16_t v) { stream.putushort(v); }
  void putint(int32_t v) { stream.putint(v); }
  void putfloat(float v) { stream.putfloat(v); }
  void putdouble(double v) { stream.putdouble(v); }
  // 16-bit values, signed and unsigned; netCDF's short holds either's 16 bits.
  void putshorts(const ivector& v);
  void putushorts(const nvector& v);
  void putints(const lvector& v);
  void putfloats(const dvector& v);
  void putdoubles(const dvector& v);
  void flush();
  // Closes the file and releases the declarations (the export's vectors stay).
  void close();

  bool open = false;
  // The temporary the dataset is written under until it takes its name; empty when
  // the name itself is written.
  std::string part;
  // Set once the domain has been found beyond the grid of the first record (a moving
  // mesh or a staged domain), so that the run is told once.
  bool outgrown = false;
  int32_t state = state_new;
  int32_t headersize = 0;
  int32_t nextbegin = 0;
  int32_t numrecs = 0;
  bfilio stream;
  bstringvector dimnames;
  lvector dimsizes;
  // Filled by the export: per exported item its variable and its value range so far.
  nvector export_vars;
  dvector export_min;
  dvector export_max;
  attvector globals;
  varvector variables;

  // Bytes of one value of the type.
  static int type_size(int type);
  // Bytes of a name as written: length, text, padding to 4.
  static int name_bytes(const char* name);

 private:
  attvector* atts_of(int var);
  void put_name(const bstring& name);
  void put_atts(const attvector* atts);
  void assign_begins();
};
