<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>ControlPanel</name>
    <message>
        <source>Tessarix Control Panel</source>
        <translation>لوحة تحكم Tessarix</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;تحديث</translation>
    </message>
    <message>
        <source>Ask the print service for its printers again</source>
        <translation>اسأل خدمة الطباعة عن طابعاتها مرة أخرى</translation>
    </message>
    <message>
        <source>Refresh the printers</source>
        <translation>تحديث الطابعات</translation>
    </message>
    <message>
        <source>Printers</source>
        <translation>الطابعات</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>الطابعة</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>المفتاح</translation>
    </message>
    <message>
        <source>&amp;Jog controls…</source>
        <translation>&amp;تحريك المحاور…</translation>
    </message>
    <message>
        <source>Move the selected printer&apos;s axes</source>
        <translation>حرّك محاور الطابعة المحددة</translation>
    </message>
    <message>
        <source>Make &amp;object…</source>
        <translation>إنشاء &amp;مجسم…</translation>
    </message>
    <message>
        <source>Slice a model file for the selected printer</source>
        <translation>قسّم ملف نموذج إلى طبقات للطابعة المحددة</translation>
    </message>
    <message>
        <source>Make from &amp;GCode…</source>
        <translation>إنشاء من &amp;GCode…</translation>
    </message>
    <message>
        <source>Make a job from a GCode file for the selected printer</source>
        <translation>أنشئ مهمة من ملف GCode للطابعة المحددة</translation>
    </message>
    <message>
        <source>Upload &amp;firmware…</source>
        <translation>رفع ال&amp;برنامج الثابت…</translation>
    </message>
    <message>
        <source>Install other firmware on the selected printer</source>
        <translation>ثبّت برنامجًا ثابتًا آخر على الطابعة المحددة</translation>
    </message>
    <message>
        <source>Onboard &amp;preferences…</source>
        <translation>&amp;إعدادات الطابعة الداخلية…</translation>
    </message>
    <message>
        <source>Edit the values kept in the selected printer&apos;s memory</source>
        <translation>حرّر القيم المحفوظة في ذاكرة الطابعة المحددة</translation>
    </message>
    <message>
        <source>fetching the printers</source>
        <translation>جلب الطابعات</translation>
    </message>
    <message>
        <source>Could not fetch the printers: %1</source>
        <translation>تعذّر جلب الطابعات: %1</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>متصل بـ %1</translation>
    </message>
    <message>
        <source>Not connected to a print service</source>
        <translation>غير متصل بخدمة طباعة</translation>
    </message>
    <message>
        <source>Not connected (last tried %1)</source>
        <translation>غير متصل (آخر محاولة: %1)</translation>
    </message>
    <message>
        <source>Could not list the printers: %1</source>
        <translation>تعذّر سرد الطابعات: %1</translation>
    </message>
    <message>
        <source>Connected printers (%1, out of date)</source>
        <translation>الطابعات المتصلة (%1، غير محدّثة)</translation>
    </message>
    <message>
        <source>Connected printers (%1)</source>
        <translation>الطابعات المتصلة (%1)</translation>
    </message>
    <message>
        <source>Archetypes (%1, out of date)</source>
        <translation>الطرازات الأصلية (%1، غير محدّثة)</translation>
    </message>
    <message>
        <source>Archetypes (%1)</source>
        <translation>الطرازات الأصلية (%1)</translation>
    </message>
    <message>
        <source>None connected</source>
        <translation>لا توجد طابعة متصلة</translation>
    </message>
    <message>
        <source>The printer %1 is gone; refresh the list.</source>
        <translation>الطابعة %1 لم تعد موجودة؛ حدّث القائمة.</translation>
    </message>
    <message>
        <source>Choose a GCode file</source>
        <translation>اختر ملف GCode</translation>
    </message>
    <message>
        <source>Choose a model</source>
        <translation>اختر نموذجًا</translation>
    </message>
    <message>
        <source>GCode files (*.gcode *.gco *.g);;All files (*)</source>
        <translation>ملفات GCode (*.gcode *.gco *.g);;كل الملفات (*)</translation>
    </message>
    <message>
        <source>Models (*.stl *.obj *.thing);;All files (*)</source>
        <translation>النماذج (*.stl *.obj *.thing);;كل الملفات (*)</translation>
    </message>
</context>
<context>
    <name>DialogWindow</name>
    <message>
        <source>Re&amp;connect</source>
        <translation>إعادة ال&amp;اتصال</translation>
    </message>
    <message>
        <source>Reconnect to the print service</source>
        <translation>أعد الاتصال بخدمة الطباعة</translation>
    </message>
    <message>
        <source>Try to reach the print service again</source>
        <translation>حاول الوصول إلى خدمة الطباعة مرة أخرى</translation>
    </message>
    <message>
        <source>The print service refused: %1</source>
        <translation>رفضت خدمة الطباعة: %1</translation>
    </message>
    <message>
        <source>unknown failure</source>
        <translation>عطل غير معروف</translation>
    </message>
    <message>
        <source>The print service failed for an unknown reason.</source>
        <translation>أخفقت خدمة الطباعة لسبب غير معروف.</translation>
    </message>
    <message>
        <source>Waiting for the print service: %1… %2 s</source>
        <translation>بانتظار خدمة الطباعة: %1… %2 ث</translation>
    </message>
    <message>
        <source>Not connected to a print service: the address given could not be used.</source>
        <translation>غير متصل بخدمة طباعة: تعذّر استخدام العنوان المعطى.</translation>
    </message>
    <message>
        <source>reconnecting</source>
        <translation>إعادة الاتصال</translation>
    </message>
</context>
<context>
    <name>FirmwareDialog</name>
    <message>
        <source>Upload Firmware</source>
        <translation>رفع البرنامج الثابت</translation>
    </message>
    <message>
        <source>&amp;Version offered by the service:</source>
        <translation>إ&amp;صدار تقدّمه الخدمة:</translation>
    </message>
    <message>
        <source>Image &amp;file:</source>
        <translation>&amp;ملف صورة:</translation>
    </message>
    <message>
        <source>&amp;Browse…</source>
        <translation>&amp;استعراض…</translation>
    </message>
    <message>
        <source>&amp;Upload</source>
        <translation>&amp;رفع</translation>
    </message>
    <message>
        <source>Install a version offered by the service</source>
        <translation>ثبّت إصدارًا تقدّمه الخدمة</translation>
    </message>
    <message>
        <source>Install an image file</source>
        <translation>ثبّت ملف صورة</translation>
    </message>
    <message>
        <source>Firmware version</source>
        <translation>إصدار البرنامج الثابت</translation>
    </message>
    <message>
        <source>Firmware image file</source>
        <translation>ملف صورة البرنامج الثابت</translation>
    </message>
    <message>
        <source>firmware.hex</source>
        <translation>firmware.hex</translation>
    </message>
    <message>
        <source>Browse for a firmware image</source>
        <translation>استعرض بحثًا عن صورة برنامج ثابت</translation>
    </message>
    <message>
        <source>Upload progress</source>
        <translation>تقدّم الرفع</translation>
    </message>
    <message>
        <source>Upload the firmware</source>
        <translation>ارفع البرنامج الثابت</translation>
    </message>
    <message>
        <source>New firmware</source>
        <translation>برنامج ثابت جديد</translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation>الطابعة:</translation>
    </message>
    <message>
        <source>Installed version:</source>
        <translation>الإصدار المثبّت:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>—</source>
        <translation>—</translation>
    </message>
    <message>
        <source>No printer selected: choose the connected printer to update.</source>
        <translation>لم تُحدَّد طابعة: اختر الطابعة المتصلة المراد تحديثها.</translation>
    </message>
    <message>
        <source>%1 is an archetype, a printer model: it has no firmware to upload.</source>
        <translation>%1 طراز أصلي، أي نموذج طابعة: لا يوجد له برنامج ثابت لرفعه.</translation>
    </message>
    <message>
        <source>The upload of %1 goes on in the print service; closing this window only stops showing its progress. Close the window?</source>
        <translation>يستمر رفع %1 في خدمة الطباعة؛ إغلاق هذه النافذة يوقف عرض التقدّم فقط. أتغلق النافذة؟</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>جارٍ التحميل…</translation>
    </message>
    <message>
        <source>reading the firmware versions</source>
        <translation>قراءة إصدارات البرنامج الثابت</translation>
    </message>
    <message>
        <source>%1 (installed)</source>
        <translation>%1 (مثبّت)</translation>
    </message>
    <message>
        <source>An upload of %1 is running.</source>
        <translation>يجري رفع %1.</translation>
    </message>
    <message>
        <source>Choose a firmware image</source>
        <translation>اختر صورة برنامج ثابت</translation>
    </message>
    <message>
        <source>Firmware images (*.hex);;All files (*)</source>
        <translation>صور البرامج الثابتة (*.hex);;كل الملفات (*)</translation>
    </message>
    <message>
        <source>firmware %1</source>
        <translation>البرنامج الثابت %1</translation>
    </message>
    <message>
        <source>Image file not found: %1</source>
        <translation>لم يُعثر على ملف الصورة: %1</translation>
    </message>
    <message>
        <source>%1 is larger than %2; it is not a firmware image.</source>
        <translation>%1 أكبر من %2؛ إنه ليس صورة برنامج ثابت.</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>تتعذّر قراءة %1: %2</translation>
    </message>
    <message>
        <source>the image %1</source>
        <translation>الصورة %1</translation>
    </message>
    <message>
        <source>Install %1 on %2?

Keep the printer switched on and connected until the upload has finished.</source>
        <translation>أتثبّت %1 على %2؟

أبقِ الطابعة مشغّلة ومتصلة حتى ينتهي الرفع.</translation>
    </message>
    <message>
        <source>Upload cancelled.</source>
        <translation>أُلغي الرفع.</translation>
    </message>
    <message>
        <source>starting the upload</source>
        <translation>بدء الرفع</translation>
    </message>
    <message>
        <source>Uploading %1…</source>
        <translation>جارٍ رفع %1…</translation>
    </message>
    <message>
        <source>asking how the upload goes</source>
        <translation>الاستعلام عن سير الرفع</translation>
    </message>
    <message>
        <source>Firmware %1 is installed.</source>
        <translation>البرنامج الثابت %1 مثبّت.</translation>
    </message>
    <message>
        <source>The upload ended without installing %1; the printer runs %2.</source>
        <translation>انتهى الرفع دون تثبيت %1؛ تعمل الطابعة بـ %2.</translation>
    </message>
</context>
<context>
    <name>JogDialog</name>
    <message>
        <source>Jog Controls</source>
        <translation>التحكم بالمحاور</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>الخطوة</translation>
    </message>
    <message>
        <source>%L1 mm</source>
        <translation>%L1 مم</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>الموضع</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>&amp;تحديث</translation>
    </message>
    <message>
        <source>Update the position</source>
        <translation>حدّث الموضع</translation>
    </message>
    <message>
        <source>Ask the printer where it is</source>
        <translation>اسأل الطابعة عن موضعها</translation>
    </message>
    <message>
        <source>Move Y forward by the step</source>
        <translation>حرّك Y إلى الأمام بمقدار الخطوة</translation>
    </message>
    <message>
        <source>Move Y back by the step</source>
        <translation>حرّك Y إلى الخلف بمقدار الخطوة</translation>
    </message>
    <message>
        <source>Move X left by the step</source>
        <translation>حرّك X إلى اليسار بمقدار الخطوة</translation>
    </message>
    <message>
        <source>Move X right by the step</source>
        <translation>حرّك X إلى اليمين بمقدار الخطوة</translation>
    </message>
    <message>
        <source>Move Z up by the step</source>
        <translation>حرّك Z إلى الأعلى بمقدار الخطوة</translation>
    </message>
    <message>
        <source>Move Z down by the step</source>
        <translation>حرّك Z إلى الأسفل بمقدار الخطوة</translation>
    </message>
    <message>
        <source>&amp;Home</source>
        <translation>&amp;الموضع الأصلي</translation>
    </message>
    <message>
        <source>Move every axis to its home</source>
        <translation>أعد كل محور إلى موضعه الأصلي</translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation>الطابعة:</translation>
    </message>
    <message>
        <source>Step:</source>
        <translation>الخطوة:</translation>
    </message>
    <message>
        <source>No printer selected: choose a connected printer to move.</source>
        <translation>لم تُحدَّد طابعة: اختر طابعة متصلة لتحريكها.</translation>
    </message>
    <message>
        <source>%1 is an archetype, a printer model: it has no axes to move.</source>
        <translation>%1 طراز أصلي، أي نموذج طابعة: ليس له محاور لتحريكها.</translation>
    </message>
    <message>
        <source>%1 %L2 mm</source>
        <translation>%1 %L2 مم</translation>
    </message>
    <message>
        <source>%1 —</source>
        <translation>%1 —</translation>
    </message>
    <message>
        <source>homed</source>
        <translation>في الموضع الأصلي</translation>
    </message>
    <message>
        <source>not homed</source>
        <translation>ليس في الموضع الأصلي</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>جارٍ التحميل…</translation>
    </message>
    <message>
        <source>reading the position</source>
        <translation>قراءة الموضع</translation>
    </message>
    <message>
        <source>moving %1</source>
        <translation>تحريك %1</translation>
    </message>
    <message>
        <source>homing</source>
        <translation>العودة إلى الموضع الأصلي</translation>
    </message>
    <message>
        <source>All axes are home.</source>
        <translation>كل المحاور في موضعها الأصلي.</translation>
    </message>
</context>
<context>
    <name>MakeDialog</name>
    <message>
        <source>Make Object</source>
        <translation>إنشاء مجسم</translation>
    </message>
    <message>
        <source>Make from GCode</source>
        <translation>إنشاء من GCode</translation>
    </message>
    <message>
        <source>&amp;Print when made</source>
        <translation>&amp;اطبع بعد الإنشاء</translation>
    </message>
    <message>
        <source>&amp;Make</source>
        <translation>&amp;إنشاء</translation>
    </message>
    <message>
        <source>C&amp;hange…</source>
        <translation>&amp;تغيير…</translation>
    </message>
    <message>
        <source>Change the model file</source>
        <translation>غيّر ملف النموذج</translation>
    </message>
    <message>
        <source>Change the GCode file</source>
        <translation>غيّر ملف GCode</translation>
    </message>
    <message>
        <source>Job name</source>
        <translation>اسم المهمة</translation>
    </message>
    <message>
        <source>Print when made</source>
        <translation>اطبع بعد الإنشاء</translation>
    </message>
    <message>
        <source>Make the job</source>
        <translation>أنشئ المهمة</translation>
    </message>
    <message>
        <source>Model:</source>
        <translation>النموذج:</translation>
    </message>
    <message>
        <source>GCode file:</source>
        <translation>ملف GCode:</translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation>الطابعة:</translation>
    </message>
    <message>
        <source>Job name:</source>
        <translation>اسم المهمة:</translation>
    </message>
    <message>
        <source>Extruder</source>
        <translation>الباثق</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>الأيسر</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>الأيمن</translation>
    </message>
    <message>
        <source>Extruder:</source>
        <translation>الباثق:</translation>
    </message>
    <message>
        <source>Slicing profile</source>
        <translation>ملف إعدادات التقسيم</translation>
    </message>
    <message>
        <source>Profile:</source>
        <translation>ملف الإعدادات:</translation>
    </message>
    <message>
        <source>Some profiles were skipped: %1</source>
        <translation>تم تخطي بعض ملفات الإعدادات: %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>No file given</source>
        <translation>لم يُعطَ ملف</translation>
    </message>
    <message>
        <source>File not found: %1</source>
        <translation>لم يُعثر على الملف: %1</translation>
    </message>
    <message>
        <source>Not a file: %1</source>
        <translation>ليس ملفًا: %1</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>تتعذّر قراءة %1: %2</translation>
    </message>
    <message>
        <source>%1   %2</source>
        <translation>%1   %2</translation>
    </message>
    <message>
        <source>Choose a model</source>
        <translation>اختر نموذجًا</translation>
    </message>
    <message>
        <source>Choose a GCode file</source>
        <translation>اختر ملف GCode</translation>
    </message>
    <message>
        <source>Models (*.stl *.obj *.thing);;All files (*)</source>
        <translation>النماذج (*.stl *.obj *.thing);;كل الملفات (*)</translation>
    </message>
    <message>
        <source>GCode files (*.gcode *.gco *.g);;All files (*)</source>
        <translation>ملفات GCode (*.gcode *.gco *.g);;كل الملفات (*)</translation>
    </message>
    <message>
        <source>An archetype can only make files</source>
        <translation>يستطيع الطراز الأصلي إنشاء الملفات فقط</translation>
    </message>
    <message>
        <source>No printer selected: choose the printer to make this for.</source>
        <translation>لم تُحدَّد طابعة: اختر الطابعة التي يُنشأ هذا لها.</translation>
    </message>
    <message>
        <source>Built-in profile</source>
        <translation>ملف إعدادات مدمج</translation>
    </message>
    <message>
        <source>submitting the job</source>
        <translation>إرسال المهمة</translation>
    </message>
    <message>
        <source>Job %1 “%2” is printing on %3.</source>
        <translation>المهمة %1 «%2» قيد الطباعة على %3.</translation>
    </message>
    <message>
        <source>Job %1 “%2” was made for %3.</source>
        <translation>أُنشئت المهمة %1 «%2» لـ %3.</translation>
    </message>
</context>
<context>
    <name>OnboardDialog</name>
    <message>
        <source>Onboard Preferences</source>
        <translation>إعدادات الطابعة الداخلية</translation>
    </message>
    <message>
        <source>Values in the printer&apos;s memory</source>
        <translation>القيم في ذاكرة الطابعة</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;إعادة التحميل</translation>
    </message>
    <message>
        <source>&amp;Write Changes</source>
        <translation>&amp;كتابة التغييرات</translation>
    </message>
    <message>
        <source>Reload the values from the printer</source>
        <translation>أعد تحميل القيم من الطابعة</translation>
    </message>
    <message>
        <source>Write the changed values</source>
        <translation>اكتب القيم المغيّرة</translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation>الطابعة:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Discard the changed values of the printer shown now?</source>
        <translation>أتتجاهل القيم المغيّرة للطابعة المعروضة الآن؟</translation>
    </message>
    <message>
        <source>No printer selected: choose the connected printer whose values to edit.</source>
        <translation>لم تُحدَّد طابعة: اختر الطابعة المتصلة التي تريد تحرير قيمها.</translation>
    </message>
    <message>
        <source>A printer model keeps no values.</source>
        <translation>لا يحفظ نموذج الطابعة أي قيم.</translation>
    </message>
    <message>
        <source>%1 is an archetype, a printer model: it has no onboard values to edit.</source>
        <translation>%1 طراز أصلي، أي نموذج طابعة: ليست له قيم داخلية لتحريرها.</translation>
    </message>
    <message>
        <source>The changed values are being written to the printer. Closing the window does not stop that, but you will not see whether it succeeded. Close the window?</source>
        <translation>تُكتب القيم المغيّرة الآن إلى الطابعة. إغلاق النافذة لا يوقف ذلك، لكنك لن ترى هل نجح. أتغلق النافذة؟</translation>
    </message>
    <message>
        <source>Not written to the printer: %1. Discard these changes and close the window?</source>
        <translation>لم يُكتب إلى الطابعة: %1. أتتجاهل هذه التغييرات وتغلق النافذة؟</translation>
    </message>
    <message>
        <source>, </source>
        <translation>، </translation>
    </message>
    <message>
        <source>Discard your changes and read the printer&apos;s values again?</source>
        <translation>أتتجاهل تغييراتك وتقرأ قيم الطابعة من جديد؟</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>جارٍ التحميل…</translation>
    </message>
    <message>
        <source>reading the printer&apos;s values</source>
        <translation>قراءة قيم الطابعة</translation>
    </message>
    <message>
        <source>%1:</source>
        <translation>%1:</translation>
    </message>
    <message>
        <source>up to %1 characters</source>
        <translation>حتى %1 حرفًا</translation>
    </message>
    <message>
        <source>%L1 to %L2</source>
        <translation>من %L1 إلى %L2</translation>
    </message>
    <message>
        <source>No values read.</source>
        <translation>لم تُقرأ أي قيم.</translation>
    </message>
    <message>
        <source>No printer selected.</source>
        <translation>لم تُحدَّد طابعة.</translation>
    </message>
    <message>
        <source>%1 must be %2.</source>
        <translation>يجب أن تكون %1 %2.</translation>
    </message>
    <message>
        <source>&amp;Write 1 Change</source>
        <translation>&amp;كتابة تغيير واحد</translation>
    </message>
    <message>
        <source>&amp;Write %1 Changes</source>
        <translation>&amp;كتابة %1 تغييرات</translation>
    </message>
    <message>
        <source>%1: %2 → %3</source>
        <translation>%1: %2 ← %3</translation>
    </message>
    <message>
        <source>Write these values to the memory of %1?

%2</source>
        <translation>أتكتب هذه القيم إلى ذاكرة %1؟

%2</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>لم يُكتب شيء.</translation>
    </message>
    <message>
        <source>writing the values</source>
        <translation>كتابة القيم</translation>
    </message>
    <message>
        <source>The values were written, but the reply cannot be shown: %1</source>
        <translation>كُتبت القيم، لكن يتعذّر عرض الرد: %1</translation>
    </message>
    <message>
        <source>Wrote %1 to %2.</source>
        <translation>كُتبت %1 إلى %2.</translation>
    </message>
    <message>
        <source>1 value</source>
        <translation>قيمة واحدة</translation>
    </message>
    <message>
        <source>%1 values</source>
        <translation>%1 قيم</translation>
    </message>
</context>
<context>
    <name>PrinterChooser</name>
    <message>
        <source>Printer</source>
        <translation>الطابعة</translation>
    </message>
    <message>
        <source>No printer selected</source>
        <translation>لم تُحدَّد طابعة</translation>
    </message>
    <message>
        <source>%1 – archetype</source>
        <translation>%1 – طراز أصلي</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>%1… (%2 more characters; the whole message is in the log)</source>
        <translation>%1… (%2 حرفًا إضافيًا؛ الرسالة كاملة في السجل)</translation>
    </message>
    <message>
        <source>%1 (and %2 more)</source>
        <translation>%1 (و%2 أخرى)</translation>
    </message>
    <message>
        <source>The service&apos;s reply holds no list of onboard values.</source>
        <translation>لا يتضمن رد الخدمة قائمة بالقيم الداخلية.</translation>
    </message>
    <message>
        <source>The service sent %1 onboard values; a printer holds at most %2.</source>
        <translation>أرسلت الخدمة %1 قيمة داخلية؛ تحفظ الطابعة %2 على الأكثر.</translation>
    </message>
    <message>
        <source>The service sent an onboard value without a name or type.</source>
        <translation>أرسلت الخدمة قيمة داخلية بلا اسم أو نوع.</translation>
    </message>
    <message>
        <source>The service sent no range for &apos;%1&apos;.</source>
        <translation>لم ترسل الخدمة نطاقًا لـ «%1».</translation>
    </message>
    <message>
        <source>The service sent &apos;%1&apos; of an unknown type &apos;%2&apos;.</source>
        <translation>أرسلت الخدمة «%1» من نوع غير معروف «%2».</translation>
    </message>
    <message>
        <source>The service sent a value of the wrong type for &apos;%1&apos;.</source>
        <translation>أرسلت الخدمة قيمة من نوع خاطئ لـ «%1».</translation>
    </message>
    <message>
        <source>at most %1 characters</source>
        <translation>على الأكثر %1 حرفًا</translation>
    </message>
    <message>
        <source>only printable ASCII characters</source>
        <translation>أحرف ASCII قابلة للطباعة فقط</translation>
    </message>
    <message>
        <source>true or false</source>
        <translation>true أو false</translation>
    </message>
    <message>
        <source>a whole number</source>
        <translation>عددًا صحيحًا</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>عددًا</translation>
    </message>
    <message>
        <source>from %L1 to %L2</source>
        <translation>من %L1 إلى %L2</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>ليس ملفًا عاديًا</translation>
    </message>
    <message>
        <source>larger than %1</source>
        <translation>أكبر من %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; must be true or false</source>
        <translation>يجب أن تكون «%1» true أو false</translation>
    </message>
    <message>
        <source>&apos;%1&apos; must be a number</source>
        <translation>يجب أن تكون «%1» عددًا</translation>
    </message>
    <message>
        <source>&apos;%1&apos; must be %2 from %3 to %4</source>
        <translation>يجب أن تكون «%1» %2 من %3 إلى %4</translation>
    </message>
    <message>
        <source>not valid JSON: %1</source>
        <translation>ليس JSON صالحًا: %1</translation>
    </message>
    <message>
        <source>a profile must be a JSON object</source>
        <translation>يجب أن يكون ملف الإعدادات كائن JSON</translation>
    </message>
    <message>
        <source>&apos;name&apos; must be a non-empty text</source>
        <translation>يجب أن يكون «name» نصًا غير فارغ</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 mm layers</source>
        <translation>طبقات %1 مم</translation>
    </message>
    <message>
        <source>%1 % infill</source>
        <translation>حشو %1 %</translation>
    </message>
    <message>
        <source>1 shell</source>
        <translation>جدار واحد</translation>
    </message>
    <message>
        <source>%1 shells</source>
        <translation>%1 جدران</translation>
    </message>
    <message>
        <source>%1 °C</source>
        <translation>%1 °م</translation>
    </message>
    <message>
        <source>raft</source>
        <translation>طوف</translation>
    </message>
    <message>
        <source>supports</source>
        <translation>دعامات</translation>
    </message>
    <message>
        <source>slicer defaults</source>
        <translation>الإعدادات الافتراضية للمقسّم</translation>
    </message>
</context>
<context>
    <name>tessarix::dialogs::DialogWindow</name>
    <message>
        <source>The print service could not be reached: %1</source>
        <translation>تعذّر الوصول إلى خدمة الطباعة: %1</translation>
    </message>
</context>
</TS>
