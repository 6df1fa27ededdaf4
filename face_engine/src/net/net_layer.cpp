#include "net/net_layer.h"

#include "kernels/op_result.h"
#include "net/layer_types.h"
#include "net/net_model.h"

namespace face_engine {
namespace {

NetBlob* nextBlob(ModelReader& model, int firstReference) {
  const int reference = model.nextInt();
  return reference >= firstReference ? netBlob(model.net, reference - firstReference) : nullptr;
}

FaceEngineResult connectInputs(void* memoryHandle, NetLayer& layer, ModelReader& model,
                               Ports ports) {
  const int count = model.nextInt();
  layer.inputCount = layer.type == kInput ? 1 : count;
  KVD_TRY(requireValid(layer.inputCount >= ports.minInputs && layer.inputCount <= ports.maxInputs));
  layer.inputs = allocArray<NetBlob*>(memoryHandle, layer.inputCount);
  KVD_TRY(requireAllocated(layer.inputs));

  for (int i = 0; i < layer.inputCount; ++i) {
    layer.inputs[i] =
        layer.type == kInput ? &model.net->input : nextBlob(model, kFirstInputReference);
    KVD_TRY(requireValid(layer.inputs[i] && layer.inputs[i]->data));
  }
  return KVD_OK;
}

FaceEngineResult connectOutputs(void* memoryHandle, NetLayer& layer, ModelReader& model,
                                Ports ports) {
  layer.outputCount = model.nextInt();
  KVD_TRY(requireValid(layer.outputCount == ports.outputs));
  layer.outputs = allocArray<NetBlob*>(memoryHandle, layer.outputCount);
  KVD_TRY(requireAllocated(layer.outputs));

  for (int i = 0; i < layer.outputCount; ++i) {
    NetBlob* blob = layer.outputs[i] = nextBlob(model, kFirstOutputReference);
    const bool inPlace = ports.mayWorkInPlace && blob == layer.inputs[0];
    KVD_TRY(requireValid(blob && (inPlace || !blob->data)));
  }
  return KVD_OK;
}

}  // namespace

FaceEngineResult connectLayer(void* memoryHandle, NetLayer& layer, ModelReader& model,
                              Ports ports) {
  KVD_TRY(connectInputs(memoryHandle, layer, model, ports));
  return connectOutputs(memoryHandle, layer, model, ports);
}

FaceEngineResult shapeAsInput(void* memoryHandle, NetLayer& layer) {
  return shapeBlob(memoryHandle, &layer.output(), layer.input());
}

FaceEngineResult keepShape(void* /*memoryHandle*/, NetLayer& /*layer*/) { return KVD_OK; }

FaceEngineResult fromOpResult(int result) {
  switch (result) {
    case kOpOk:
      return KVD_OK;
    case kConvNoMemory:
    case kIm2colNoMemory:
    case kPoolNoMemory:
      return KVD_OUT_OF_MEMORY;
    default:
      return KVD_INVALID_PARAMETER;
  }
}

}  // namespace face_engine
