#include "binding/module.h"

#include <string>

#include "binding/internal_failure.h"

namespace kivdb::binding {
namespace {

// The module's __all__ list, created when the module has none yet.
Result<PyObject*> all_list(PyObject* module) {
  PyObject* dict = PyModule_GetDict(module);  // borrowed
  if (dict == nullptr) return std::unexpected(Raised{});
  if (PyObject* existing = PyDict_GetItemString(dict, "__all__")) return existing;
  if (PyErr_Occurred()) return std::unexpected(Raised{});
  Result<Ref> created = checked(PyList_New(0));
  if (!created) return std::unexpected(created.error());
  if (PyDict_SetItemString(dict, "__all__", created->get()) < 0) return std::unexpected(Raised{});
  return created->get();  // the module dictionary holds it now
}

}  // namespace

Result<void> add_to_module(PyObject* module, const char* name, Ref value) {
  Result<PyObject*> all = all_list(module);
  if (!all) return std::unexpected(all.error());
  Result<Ref> name_object = checked(PyUnicode_FromString(name));
  if (!name_object) return std::unexpected(name_object.error());
  if (PyList_Append(*all, name_object->get()) < 0) {
    internal_failure(std::string("could not append ") + name + " to the module's __all__");
  }
  if (PyObject_SetAttrString(module, name, value.get()) < 0) return std::unexpected(Raised{});
  return {};
}

Result<Ref> new_module_function(PyObject* module, const PyMethodDef& definition) {
  Result<Ref> module_name = checked(PyModule_GetNameObject(module));
  if (!module_name) return module_name;
  // CPython never writes through the definition pointer; it only keeps it.
  return checked(PyCMethod_New(const_cast<PyMethodDef*>(&definition), module,
                               module_name->get(), nullptr));
}

}  // namespace kivdb::binding
