# Writes the page's service worker from its template: the cache's version is a hash of every
# built file of the page, so a new build replaces the old one's cache as a whole.
# cmake -Dpage_dir=DIR -Dtemplate=FILE -P stamp_sw.cmake
file(GLOB files RELATIVE ${page_dir} ${page_dir}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(hashes "")
set(list "\"./\"")
foreach(f IN LISTS files)
  file(SHA256 ${page_dir}/${f} h)
  string(APPEND hashes "${f} ${h}\n")
  string(APPEND list ", \"${f}\"")
endforeach()
string(SHA256 all "${hashes}")
string(SUBSTRING ${all} 0 16 TB_CACHE_VERSION)
set(TB_CACHE_FILES ${list})
configure_file(${template} ${page_dir}/sw.js @ONLY)
